/*
 * Derives the export description and the written size from the stored area.
 */
#include "e32/header.h"

#include "e32/header_layout.h"

#include <algorithm>

namespace e32 {

std::span<const std::uint8_t> ImageHeader::exportDescription() const
{
    std::span<const std::uint8_t> area(exportDescArea);
    // A size past the area is clipped, so the span never overruns it.
    return area.first(std::min<std::size_t>(exportDescSize, area.size()));
}

std::size_t ImageHeader::serialisedSize() const
{
    return layout::kExportDesc + exportDescArea.size();
}

} // namespace e32
