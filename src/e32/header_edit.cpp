/*
 * Applies a HeaderChanges request to the header model field by field, checking each value against
 * what the image can take. A value that fails a check throws RequestError with a message for the
 * user. A setting that is accepted but has no effect on this image, or is unusually sized, adds a
 * note to the returned list instead. Fields are changed as they are checked, so a throw midway
 * leaves the earlier changes in place. Checksums and serialisation are left to the caller.
 */
#include "e32/header_edit.h"

#include "e32/error.h"
#include "e32/header_layout.h"
#include "e32/text_format.h"

namespace e32 {
namespace {

// Largest value an int32 field holds; sizes above it would turn negative when cast.
constexpr std::uint32_t kMaxSize = 0x7FFFFFFF;
// The OS never gives a thread's heap less than this.
constexpr std::uint32_t kSmallestUsefulHeap = 256;
// The largest main-thread stack the SDK documents.
constexpr std::uint32_t kLargestDocumentedStack = 0x14000;

// Sets or clears the mask bits; e.g. value 0x5, mask 0x4 and on false give 0x1.
void setBits(std::uint32_t& value, std::uint32_t mask, bool on)
{
    value = on ? value | mask : value & ~mask;
}

// Default clears both bits, Paged sets only the paged bit and Unpaged only the unpaged bit, so
// this call never leaves both set.
void setPaging(std::uint32_t& value, Paging paging, std::uint32_t pagedBit, std::uint32_t unpagedBit)
{
    setBits(value, pagedBit, paging == Paging::Paged);
    setBits(value, unpagedBit, paging == Paging::Unpaged);
}

void changeUids(ImageHeader& h, const HeaderChanges& c)
{
    if (c.uid1) {
        // The new UID1 must match what the DLL bit of iFlags already says, so UID1 can only be
        // rewritten to the value it must have, e.g. 0x1000007A for an EXE.
        const std::uint32_t expected = h.isDll() ? layout::kUid1Dll : layout::kUid1Exe;
        if (*c.uid1 != expected)
            throw RequestError("UID1 " + hex32(*c.uid1) + " contradicts the image: this is " +
                               (h.isDll() ? "a DLL, whose UID1 is " : "an EXE, whose UID1 is ") + hex32(expected) +
                               ", and UID1 must agree with the DLL flag of the header.");
        h.uid1 = *c.uid1;
    }
    if (c.uid2)
        h.uid2 = *c.uid2;
    if (c.uid3)
        h.uid3 = *c.uid3;
}

void changeVersion(ImageHeader& h, std::uint32_t version)
{
    // Major sits in the high 16 bits and minor in the low; e.g. 0x00020005 is 2.5, and 0x80000000
    // is refused since major 32768 exceeds 32767.
    const std::uint32_t major = version >> 16, minor = version & 0xFFFF;
    if (major > kMaxVersionPart || minor > kMaxVersionPart)
        throw RequestError("The version " + std::to_string(major) + "." + std::to_string(minor) +
                           " is out of range: each part is at most 32767.");
    h.moduleVersion = version;
}

void changeHeap(ImageHeader& h, const HeapSizes& heap, std::vector<std::string>& notes)
{
    if (heap.min > kMaxSize)
        throw RequestError("The minimum heap size " + std::to_string(heap.min) + " is too large (at most 2147483647).");
    if (heap.max > kMaxSize)
        throw RequestError("The maximum heap size " + std::to_string(heap.max) + " is too large (at most 2147483647).");
    // Checked only after both are known to fit an int32, so the casts below keep their values.
    if (heap.max < heap.min)
        throw RequestError("The maximum heap size (" + std::to_string(heap.max) +
                           ") is smaller than the minimum heap size (" + std::to_string(heap.min) + ").");
    h.heapSizeMin = static_cast<std::int32_t>(heap.min);
    h.heapSizeMax = static_cast<std::int32_t>(heap.max);
    // The sizes are stored even for a DLL; the note only tells the user they are ignored.
    if (h.isDll())
        notes.push_back("This is a DLL: only EXEs use the heap sizes, so the change has no effect.");
    else if (heap.min < kSmallestUsefulHeap)
        notes.push_back("A minimum heap of " + std::to_string(heap.min) +
                        " bytes is very small; with 0 the program gets no heap at all and fails on its first "
                        "allocation.");
}

void changeStack(ImageHeader& h, std::uint32_t size, std::vector<std::string>& notes)
{
    if (size > kMaxSize)
        throw RequestError("The stack size " + std::to_string(size) + " is too large (at most 2147483647).");
    h.stackSize = static_cast<std::int32_t>(size);
    if (h.isDll())
        notes.push_back("This is a DLL: only EXEs use the stack size, so the change has no effect.");
    else if (size > kLargestDocumentedStack)
        notes.push_back("A stack of " + std::to_string(size) +
                        " bytes is larger than the 80 KiB (81920 bytes) Symbian documents as the most a thread "
                        "may have; the program may fail to start.");
}

void changeFlags(ImageHeader& h, const HeaderChanges& c, std::vector<std::string>& notes)
{
    // Replaces the whole floating point nibble at bits 20-23; e.g. Vfpv2 (1) becomes 0x00100000.
    if (c.floatingPoint) {
        h.flags = (h.flags & ~flags::kFloatingPointMask) |
                  (static_cast<std::uint32_t>(*c.floatingPoint) << flags::kFloatingPointShift);
    }
    if (c.fixedAddress) {
        if (h.isDll())
            notes.push_back("This is a DLL: only EXEs can be fixed or moving, so that flag was left as it is.");
        else
            setBits(h.flags, flags::kFixedAddressExe, *c.fixedAddress);
    }
    if (c.entryPointNotCalled)
        setBits(h.flags, flags::kNoCallEntryPoint, *c.entryPointNotCalled);
    if (c.codePaging)
        setPaging(h.flags, *c.codePaging, flags::kCodePaged, flags::kCodeUnpaged);
    if (c.dataPaging)
        setPaging(h.flags, *c.dataPaging, flags::kDataPaged, flags::kDataUnpaged);
    // These two can only be turned on: a false request leaves the bit as it is.
    if (c.debuggable)
        h.flags |= flags::kDebuggable;
    if (c.smpSafe)
        h.flags |= flags::kSmpSafe;
    if (c.symbolLookup)
        notes.push_back("Symbol lookup changes nothing in an existing image: flag 0x400 tells whether the linker "
                        "wrote a symbol table, and only the linker can add one, so the flag is left as it is.");
}

} // namespace

// A request with none of these set makes no change; the three booleans count only when true.
bool HeaderChanges::any() const
{
    return uid1 || uid2 || uid3 || secureId || vendorId || capabilities || moduleVersion || priority || heap ||
           stackSize || floatingPoint || fixedAddress || entryPointNotCalled || codePaging || dataPaging || debuggable ||
           smpSafe || symbolLookup;
}

std::vector<std::string> applyHeaderChanges(ImageHeader& h, const HeaderChanges& c)
{
    std::vector<std::string> notes;
    changeUids(h, c);
    if (c.secureId)
        h.secureId = *c.secureId;
    if (c.vendorId)
        h.vendorId = *c.vendorId;
    if (c.capabilities) {
        h.capabilities[0] = static_cast<std::uint32_t>(*c.capabilities);
        h.capabilities[1] = static_cast<std::uint32_t>(*c.capabilities >> 32);
    }
    if (c.moduleVersion)
        changeVersion(h, *c.moduleVersion);
    if (c.priority) {
        if (h.isDll())
            notes.push_back("This is a DLL: only EXEs have a process priority, so it was left as it is.");
        else
            h.processPriority = *c.priority;
    }
    if (c.heap)
        changeHeap(h, *c.heap, notes);
    if (c.stackSize)
        changeStack(h, *c.stackSize, notes);
    // Flags come last, so notes about flags follow those about sizes.
    changeFlags(h, c, notes);
    return notes;
}

} // namespace e32
