// Least-squares fit of formant widths and amplitudes on Ceres Solver. Ceres treats misuse (an
// empty problem, bounds on unknown blocks) as fatal, so the problem is only built when there are
// formants, every parameter block is added before its bounds, and start values lie inside them.

#include "engine/signal/formant/FormantFunctions.h"

#include <ceres/ceres.h>

#include <algorithm>
#include <cstdio>
#include <iostream>

namespace FormantFunctions {

// Lorentzian sum at one bin minus that bin's target; parameters are (width, amplitude) blocks of
// one value each, in formant order.
class FixedFrequencyFormantResidual
{
public:
    // Only the reference to formantFrequencies is stored, so the vector has to outlive the problem
    // that evaluates this residual. In fitFormants it is declared before the problem and therefore
    // destroyed after it.
    FixedFrequencyFormantResidual(double f, double t, const FloatVector& formantFrequencies)
        : frequency(f), target(t), frequencies(formantFrequencies)
    {
    }

    bool operator()(double const* const* parameters, double* residual) const
    {
        double sum = 0.0;
        for (std::size_t j = 0; j < frequencies.size(); ++j) {
            // Block 2j is the width and block 2j + 1 the amplitude of formant j. fitFormants fills
            // its block list in the same order; changing one without the other would swap the two
            // meanings.
            const double width = parameters[2 * j][0];
            const double amplitude = parameters[2 * j + 1][0];
            // Offset from the formant's centre in units of its width. With F = 500, W = 100 and A
            // = 2, a bin at 600 Hz gives x = 1 and adds 2 / 2 = 1. The lower width bound of the
            // fit keeps this division away from zero.
            const double x = (frequency - static_cast<double>(frequencies[j])) / width;
            sum += amplitude / (x * x + 1.0);
        }
        residual[0] = sum - target;
        return true;
    }

private:
    double frequency;
    double target;
    const FloatVector& frequencies;
};

// Pulls a parameter gently towards a typical value: w (x - t) / t.
class ParameterRegularizer
{
public:
    ParameterRegularizer(double t, double w) : target(t), weight(w) {}

    template <class T>
    bool operator()(const T* x, T* residual) const
    {
        // Dividing by the target makes the pull relative, so the target must not be 0. A width of
        // 300 against target 200 and weight 0.01 costs 0.01 * 100 / 200 = 0.005. The constants are
        // wrapped in T because automatic differentiation calls this with its own number type.
        residual[0] = T(weight) * (x[0] - T(target)) / T(target);
        return true;
    }

private:
    double target;
    double weight;
};

class WidthRegularizer : public ParameterRegularizer
{
public:
    WidthRegularizer() : ParameterRegularizer(200.0, 0.01) {}
};

class AmplitudeRegularizer : public ParameterRegularizer
{
public:
    AmplitudeRegularizer() : ParameterRegularizer(0.1, 0.005) {}
};

namespace {

void printFormantTable(const char* title, const std::vector<Formant>& formants)
{
    std::printf("\n%s:\n", title);
    for (std::size_t i = 0; i < formants.size(); ++i)
        std::printf("%s%2zu: F=%7.2f Hz, W=%8.4f, A=%7.4f\n", "", i, formants[i].frequency, formants[i].width,
                    formants[i].amplitude);
    // The table goes through printf and the blank line through std::cout; flushing here keeps them
    // in order even if the two streams are not synchronised.
    std::fflush(stdout);
    std::cout << std::endl;
}

} // namespace

void fitFormants(std::vector<Formant>& formants, const FloatVector& frequencies, const FloatVector& targets)
{
    if (formants.empty())
        return;

    printFormantTable("Formant parameters BEFORE optimization", formants);

    const std::size_t count = formants.size();
    FloatVector formantFrequencies(count);
    // Ceres keeps pointers to the elements of widths and amplitudes, so neither vector may be
    // resized once the blocks are added.
    std::vector<double> widths(count);
    std::vector<double> amplitudes(count);
    for (std::size_t j = 0; j < count; ++j) {
        formantFrequencies[j] = static_cast<float>(formants[j].frequency);
        // A start outside the bounds would make the solver refuse the problem.
        widths[j] = std::clamp(formants[j].width, kMinFitWidth, kMaxFitWidth);
        amplitudes[j] = std::clamp(formants[j].amplitude, kMinFitAmplitude, kMaxFitAmplitude);
    }

    ceres::Problem problem;
    std::vector<double*> blocks;
    blocks.reserve(2 * count);
    for (std::size_t j = 0; j < count; ++j) {
        blocks.push_back(&widths[j]);
        blocks.push_back(&amplitudes[j]);
        problem.AddParameterBlock(&widths[j], 1);
        problem.AddParameterBlock(&amplitudes[j], 1);
    }

    // The shorter vector decides how many bins count. With no bins only the regularisers remain,
    // and they draw each width to 200 and each amplitude to 0.1.
    const std::size_t bins = std::min(frequencies.size(), targets.size());
    for (std::size_t k = 0; k < bins; ++k) {
        // The residual works on plain doubles, so its derivatives come from central differences,
        // and the dynamic variant is needed because the number of blocks is known only at run
        // time. The cost function owns the residual and the problem owns the cost function, so
        // nothing is deleted here.
        auto* cost = new ceres::DynamicNumericDiffCostFunction<FixedFrequencyFormantResidual, ceres::CENTRAL>(
            new FixedFrequencyFormantResidual(frequencies[k], targets[k], formantFrequencies));
        // One block of size 1 is declared per entry of blocks; the count has to agree with the
        // list passed to AddResidualBlock.
        for (std::size_t b = 0; b < blocks.size(); ++b)
            cost->AddParameterBlock(1);
        cost->SetNumResiduals(1);
        problem.AddResidualBlock(cost, nullptr, blocks);
    }

    for (std::size_t j = 0; j < count; ++j) {
        problem.SetParameterLowerBound(&widths[j], 0, kMinFitWidth);
        problem.SetParameterUpperBound(&widths[j], 0, kMaxFitWidth);
        problem.SetParameterLowerBound(&amplitudes[j], 0, kMinFitAmplitude);
        problem.SetParameterUpperBound(&amplitudes[j], 0, kMaxFitAmplitude);
        // Two regularisers per formant leave at least as many residuals as unknowns however few
        // bins there are: 4 formants and 3 bins give 8 unknowns and 3 + 8 = 11 residuals.
        problem.AddResidualBlock(new ceres::AutoDiffCostFunction<WidthRegularizer, 1, 1>(new WidthRegularizer),
                                 nullptr, &widths[j]);
        problem.AddResidualBlock(
            new ceres::AutoDiffCostFunction<AmplitudeRegularizer, 1, 1>(new AmplitudeRegularizer), nullptr,
            &amplitudes[j]);
    }

    ceres::Solver::Options options;
    options.max_num_iterations = 100;
    options.function_tolerance = 1e-8;
    options.gradient_tolerance = 1e-10;
    options.parameter_tolerance = 1e-10;
    // Each bin's residual depends on every width and amplitude, so those rows of the Jacobian are
    // full and a sparse solver would gain little.
    options.linear_solver_type = ceres::DENSE_QR;

    ceres::Solver::Summary summary;
    ceres::Solve(options, &problem, &summary);
    std::cout << "Ceres optimization summary:" << std::endl;
    std::cout << summary.BriefReport() << std::endl;

    // The solver leaves its result in widths and amplitudes. The frequencies are not copied back,
    // so the formants keep their double values instead of the float copies used in the fit.
    for (std::size_t j = 0; j < count; ++j) {
        formants[j].width = widths[j];
        formants[j].amplitude = amplitudes[j];
    }

    printFormantTable("Formant parameters AFTER optimization", formants);
}

} // namespace FormantFunctions
