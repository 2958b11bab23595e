/* Empty: libgcc2.c includes it, and a build for one target needs nothing from it. */
