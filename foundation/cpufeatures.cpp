// Asking the processor what it offers.
#include "foundation/cpufeatures.h"

// The lambda fills the static once, on the first call; later calls return the same object.
const CpuFeatures& ProcessorFeatures()
{
    static const CpuFeatures features = [] {
        CpuFeatures f;
#if defined(__x86_64__)
        // Must precede the queries below, in case the first call comes before constructors have
        // run.
        __builtin_cpu_init();
        f.bitManipulation = __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2");
        f.carrylessMultiply = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
        f.wideCarrylessMultiply = f.carrylessMultiply && __builtin_cpu_supports("avx512f") &&
                                  __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("vpclmulqdq");
#endif
        return f;
    }();
    return features;
}
