/* Preloaded into the sanitized programs by tools/lib.sh (sanitizer_env, for
 * tools/sanitize.sh and tools/fuzz.sh). Mesa unloads its DRI driver when the
 * last window closes, before the leak check runs at exit; the blocks still
 * referenced from that driver's globals then look leaked. Keeping the driver
 * mapped lets LeakSanitizer see those references, so only real leaks are
 * reported. Every other library unloads as usual. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <link.h>
#include <string.h>

int dlclose(void *handle)
{
    static int (*next)(void *);
    struct link_map *map = NULL;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name && strstr(map->l_name, "_dri.so"))
        return 0;
    if (!next)
        next = (int (*)(void *))dlsym(RTLD_NEXT, "dlclose");
    return next(handle);
}
