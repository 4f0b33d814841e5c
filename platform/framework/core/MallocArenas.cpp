#include "platform/framework/core/MallocArenas.h"

#include <malloc.h>

void ShareMallocArenas()
{
    // Two rather than one, so that the workers' few small allocations seldom wait on each other;
    // a picture's rows are mapped on their own and take no heap lock at all.
    mallopt(M_ARENA_MAX, 2);
}
