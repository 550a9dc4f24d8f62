// What the processor offers beyond what every x86-64 processor has, asked once. The CRC and the
// decoders pick their loops by it; on other processors every answer is no.
#pragma once

struct CpuFeatures {
    // Shifts by a count in any register without touching the flags, and a mask of the low bits in
    // one instruction (BMI1 and BMI2).
    bool bitManipulation = false;
    // Carry-less multiplication of 64-bit halves, with SSE4.1.
    bool carrylessMultiply = false;
    // The same on 512-bit registers (AVX-512F, AVX-512VL and VPCLMULQDQ; the checks also ask
    // whether the system saves those registers).
    bool wideCarrylessMultiply = false;
};

// Asked of the processor on the first call, so that start-up code may call it at any time.
const CpuFeatures& ProcessorFeatures();
