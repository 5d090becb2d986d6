// The resources of the executable: every named block of bytes the program carries inside itself.
#include "translator/resource_stream.h"

extern const unsigned char ikona_image[];
extern const std::size_t ikona_image_size;
extern const unsigned char petran_image[];
extern const std::size_t petran_image_size;

const ResourceModule& ExecutableResources()
{
    // Filled on first use: the sizes are defined in other translation units.
    static const Resource resources[] = {
        {"IKONA", ikona_image, ikona_image_size},
        {"PETRAN", petran_image, petran_image_size},
    };
    static const ResourceModule module{resources};
    return module;
}
