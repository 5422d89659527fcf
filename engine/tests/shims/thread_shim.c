/* Preloaded into `engine` to stand for a per-user thread limit: at most
 * ENGINE_THREAD_LIMIT threads started through pthread_create may be alive at once;
 * beyond that pthread_create fails with EAGAIN, as it does under RLIMIT_NPROC. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <pthread.h>
#include <stdlib.h>

static int g_alive;

struct start {
    void* (*routine)(void*);
    void* argument;
};

static void* run(void* raw) {
    struct start start = *(struct start*)raw;
    free(raw);
    void* result = start.routine(start.argument);
    __atomic_sub_fetch(&g_alive, 1, __ATOMIC_SEQ_CST);
    return result;
}

int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*routine)(void*), void* argument) {
    static int (*next)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    if (!next) next = (int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*))dlsym(RTLD_NEXT, "pthread_create");
    const char* text = getenv("ENGINE_THREAD_LIMIT");
    const int limit = text ? atoi(text) : -1;
    if (limit >= 0 && __atomic_add_fetch(&g_alive, 1, __ATOMIC_SEQ_CST) > limit) {
        __atomic_sub_fetch(&g_alive, 1, __ATOMIC_SEQ_CST);
        return EAGAIN;
    }
    if (limit < 0) return next(thread, attributes, routine, argument);
    struct start* start = malloc(sizeof *start);
    if (!start) {
        __atomic_sub_fetch(&g_alive, 1, __ATOMIC_SEQ_CST);
        return EAGAIN;
    }
    start->routine = routine;
    start->argument = argument;
    const int rc = next(thread, attributes, run, start);
    if (rc != 0) {
        free(start);
        __atomic_sub_fetch(&g_alive, 1, __ATOMIC_SEQ_CST);
    }
    return rc;
}
