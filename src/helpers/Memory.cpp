#include "helpers/Memory.h"

#if __has_include(<mimalloc.h>)
#include <mimalloc.h>
// Resolved when the program is linked with mimalloc, null otherwise.
#pragma weak mi_option_set_enabled
#endif

namespace kivo {

void ReleaseMemoryOfEndingThreads()
{
#if defined(MI_MALLOC_VERSION) && MI_MALLOC_VERSION >= 200 && MI_MALLOC_VERSION < 210
    if (&mi_option_set_enabled != nullptr)
        mi_option_set_enabled(mi_option_abandoned_page_decommit, true);
#endif
}

} // namespace kivo
