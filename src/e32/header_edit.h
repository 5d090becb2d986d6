#pragma once
// Changes to the settings an image's header carries (UIDs, security, version, priority, sizes,
// flags), made on the header model. Writing the result is the caller's business (see image.h).
#include "e32/header.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace e32 {

enum class Paging { Default, Paged, Unpaged };

// The hardware floating point field of iFlags.
enum class FloatingPoint : std::uint32_t { None = 0, Vfpv2 = 1 };

// Each part of a module version, MAJOR.MINOR, is at most this, as the SDK's tools write it.
inline constexpr std::uint32_t kMaxVersionPart = 32767;

struct HeapSizes {
    std::uint32_t min = 0;
    std::uint32_t max = 0;
};

// Each setting that holds a value is changed; the others stay as they are.
struct HeaderChanges {
    std::optional<std::uint32_t> uid1;
    std::optional<std::uint32_t> uid2;
    std::optional<std::uint32_t> uid3;
    std::optional<std::uint32_t> secureId;
    std::optional<std::uint32_t> vendorId;
    std::optional<std::uint64_t> capabilities; // bit n of the 64 is capability n
    std::optional<std::uint32_t> moduleVersion;
    std::optional<std::uint16_t> priority;
    std::optional<HeapSizes> heap;
    std::optional<std::uint32_t> stackSize;
    std::optional<FloatingPoint> floatingPoint;
    std::optional<bool> fixedAddress;
    // Flag 0x2, "entry points are not called": true sets it, false clears it. The SDK's linker sets
    // it on nearly every image, and the loader of Symbian 9 ignores it.
    std::optional<bool> entryPointNotCalled;
    std::optional<Paging> codePaging;
    std::optional<Paging> dataPaging;
    bool debuggable = false;
    bool smpSafe = false;
    // Asks for the symbol lookup flag (0x400), which only the linker can set truthfully, since it
    // writes the symbol table the flag announces: an existing image is left as it is, with a note.
    bool symbolLookup = false;

    bool any() const;
};

// Makes the changes on `header` in this order, which the usage text and the guide document: UIDs,
// secure ID, vendor ID, capabilities, version, priority, heap, stack, flags (each change sets its
// own field, so the order only decides which message comes first). Returns notes for the user. A change this image
// cannot take (a UID1 that contradicts the DLL flag, sizes out of range) throws RequestError and
// leaves `header` unspecified. Checksums are not touched: the writer computes them.
std::vector<std::string> applyHeaderChanges(ImageHeader& header, const HeaderChanges& changes);

} // namespace e32
