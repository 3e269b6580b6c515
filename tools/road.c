/* road.c: the hook of the road counter (tools/road): linked into a
 * -finstrument-functions build of tavro, it writes the address of every
 * function entered, as an offset into its object, one a line, to the
 * file that ROAD_OUT names. Not part of the product. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>

static FILE *road;

__attribute__((no_instrument_function)) void
__cyg_profile_func_enter(void *fn, void *site)
{
	static int tried;
	Dl_info in;
	const char *out;

	(void)site;
	if (!tried) {
		tried = 1;
		if ((out = getenv("ROAD_OUT")) != NULL)
			road = fopen(out, "w");
	}
	if (road == NULL || dladdr(fn, &in) == 0)
		return;
	fprintf(road, "%lx\n",
	        (unsigned long)((char *)fn - (char *)in.dli_fbase));
	fflush(road);
}

__attribute__((no_instrument_function)) void
__cyg_profile_func_exit(void *fn, void *site)
{
	(void)fn;
	(void)site;
}
