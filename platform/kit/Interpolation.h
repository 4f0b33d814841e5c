#pragma once
// The interpolation kernels behind the kit's ResampleMethod numbers, shared by Resample and
// Rotate2.

namespace kitinterp {

struct Kernel {
    double support;            // the kernel is zero at |t| >= support
    double (*weight)(double t);
};

// The kernel of a method number; null for nearest neighbour and for numbers outside the
// kit's numbering (0 counts as bilinear).
const Kernel* FindKernel(int method);
// True for the numbers the kit knows.
bool IsKnownMethod(int method);

} // namespace kitinterp
