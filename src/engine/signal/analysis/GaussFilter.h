#pragma once
// Smoothing of a float array with a normalised Gaussian kernel of odd width, the array reflected
// at both ends (mirror images without the edge element). The kernel changes only in setSigma;
// apply allocates only when the work buffer or output must grow.

#include "kit/AlignedAllocator.h"

class GaussFilterBaseDotProduct
{
public:
    virtual ~GaussFilterBaseDotProduct();

    // width 0 means 2 * ceil(3 sigma) + 1; an even width gets 1 added. Nothing happens when sigma
    // and the resulting width are the current ones. sigma <= 0 empties the kernel (apply copies).
    void setSigma(double sigma, int width);
    // output = the smoothed input (n values); work keeps its capacity between calls.
    bool apply(const float* input, int n, FloatVector& work, FloatVector& output) const;

    double sigma() const { return sigma_; }
    int width() const { return width_; }
    const DoubleVector& kernel() const { return kernel_; }
    const FloatVector& kernelF() const { return kernelF_; }

protected:
    double sigma_ = 0.0;
    int width_ = 0;
    DoubleVector kernel_;
    FloatVector kernelF_;
};

class GaussFilter : public GaussFilterBaseDotProduct
{
public:
    ~GaussFilter() override;
};
