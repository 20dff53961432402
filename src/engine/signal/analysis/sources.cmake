# Signal analysis: frequency analyser, autocorrelation, pitch filter and pitch chain, Gaussian
# smoothing and spectral peaks, cursor snapping and array utilities.
list(APPEND QD_ENGINE_SOURCES
  ${QD_ENGINE_PART_DIR}/ArrayUtilities.cpp
  ${QD_ENGINE_PART_DIR}/AutoCorrelation.cpp
  ${QD_ENGINE_PART_DIR}/FrequencyAnalyzer.cpp
  ${QD_ENGINE_PART_DIR}/GaussFilter.cpp
  ${QD_ENGINE_PART_DIR}/PaddedPowerSpectrum.cpp
  ${QD_ENGINE_PART_DIR}/PitchAnalysisChain.cpp
  ${QD_ENGINE_PART_DIR}/PitchFilter.cpp
  ${QD_ENGINE_PART_DIR}/SpectralPeakFinder.cpp
  ${QD_ENGINE_PART_DIR}/SpectrumPeakSnapper.cpp
)
# Boost.Math (header-only) for the cardinal cubic B-spline.
find_package(Boost 1.74 REQUIRED)
list(APPEND QD_ENGINE_PUBLIC_DEPS qd_kit qd_foundation qd_options)
list(APPEND QD_ENGINE_PRIVATE_DEPS Boost::headers)
# The pitch chain's per-block loops (padded spectrum, autocorrelation, the pitch filter's
# normalisation) are written for the auto-vectoriser, like the kit's: GCC's -O2 cost model leaves
# loops of unknown trip count scalar, and without -fno-trapping-math it keeps a division whose
# quotient is selected afterwards on a branch of its own (floating-point traps are never enabled
# here; the option changes no value). Element-wise loops give the same values either way.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set_source_files_properties(
    ${QD_ENGINE_PART_DIR}/PaddedPowerSpectrum.cpp
    ${QD_ENGINE_PART_DIR}/AutoCorrelation.cpp
    ${QD_ENGINE_PART_DIR}/PitchFilter.cpp
    PROPERTIES COMPILE_OPTIONS "-fvect-cost-model=dynamic;-fno-trapping-math")
endif()
