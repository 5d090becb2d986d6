#include "translator/translator_places.h"

std::span<const FindPlace> FallbackPlaces()
{
    return {};
}

std::string NoExecProblem(const std::string&)
{
    return {};
}
