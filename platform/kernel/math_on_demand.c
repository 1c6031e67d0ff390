/* math_on_demand.c: the C math functions that the statically linked SQLite refers to (for
** its SQL math functions), resolved from libm on first call.
**
** vek never evaluates such SQL, yet a direct reference would make every run map and
** relocate libm before main. Each function here opens libm once, looks up the real function
** and calls it, so a run that never needs one never loads the library. Linked into vek only;
** everything else links libm as usual.
*/
#include <dlfcn.h>
#include <math.h>
#include <stddef.h>

/* The real function `name` in libm; NULL only if libm cannot be opened, which a glibc
** system never lacks. */
static void *RealMathFunction(const char *name)
{
    static void *libm;
    void *handle = __atomic_load_n(&libm, __ATOMIC_ACQUIRE);
    if (handle == NULL) {
        /* dlopen counts references, so two threads racing here get the same library. */
        handle = dlopen("libm.so.6", RTLD_NOW | RTLD_LOCAL);
        if (handle == NULL) return NULL;
        __atomic_store_n(&libm, handle, __ATOMIC_RELEASE);
    }
    return dlsym(handle, name);
}

#define MATH_1(name)                                                        \
    double name(double x)                                                   \
    {                                                                       \
        static double (*real)(double);                                      \
        double (*f)(double) = __atomic_load_n(&real, __ATOMIC_ACQUIRE);     \
        if (f == NULL) {                                                    \
            f = (double (*)(double))RealMathFunction(#name);                \
            if (f == NULL) return NAN;                                      \
            __atomic_store_n(&real, f, __ATOMIC_RELEASE);                   \
        }                                                                   \
        return f(x);                                                        \
    }

#define MATH_2(name)                                                        \
    double name(double x, double y)                                         \
    {                                                                       \
        static double (*real)(double, double);                              \
        double (*f)(double, double) = __atomic_load_n(&real, __ATOMIC_ACQUIRE); \
        if (f == NULL) {                                                    \
            f = (double (*)(double, double))RealMathFunction(#name);        \
            if (f == NULL) return NAN;                                      \
            __atomic_store_n(&real, f, __ATOMIC_RELEASE);                   \
        }                                                                   \
        return f(x, y);                                                     \
    }

MATH_1(acos)
MATH_1(acosh)
MATH_1(asin)
MATH_1(asinh)
MATH_1(atan)
MATH_1(atanh)
MATH_1(cos)
MATH_1(cosh)
MATH_1(exp)
MATH_1(log)
MATH_1(sin)
MATH_1(sinh)
MATH_1(sqrt)
MATH_1(tan)
MATH_1(tanh)
MATH_1(trunc)
MATH_2(atan2)
MATH_2(fmod)
MATH_2(pow)
