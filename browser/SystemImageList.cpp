/*
 * Keeps two image lists, created on first use as 32-bit masked lists, one for each shell icon
 * size, and appends registry icons to both so their indexes stay aligned.
 */
#include "browser/SystemImageList.h"

#include "platform/shell/ShellInfo.h"

namespace {

CImageList& List(int size)
{
    static CImageList large, small;
    // Any size other than kLarge picks the small list.
    CImageList& list = size == CShellIconRegistry::kLarge ? large : small;
    if (!list.GetSafeHandle())
        list.Create(size, size, ILC_COLOR32 | ILC_MASK, 16, 16);
    return list;
}

} // namespace

CImageList& SystemImageList(bool large)
{
    return List(large ? CShellIconRegistry::kLarge : CShellIconRegistry::kSmall);
}

void SyncSystemImageLists()
{
    const CShellIconRegistry& registry = CShellIconRegistry::Instance();
    const int count = registry.GetCount();
    for (int size : {CShellIconRegistry::kLarge, CShellIconRegistry::kSmall}) {
        CImageList& list = List(size);
        // Only indexes past the list's current count are added, so repeated calls append just the
        // icons the registry gained.
        for (int i = list.GetImageCount(); i < count; ++i)
            list.Add(registry.GetIcon(i, size).toImage());
    }
}
