#include "translator/command_forms.h"
