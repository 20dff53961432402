# Formants: the formant models and their least-squares fit, the formant estimator and the formant
# path of the tone generator.
list(APPEND QD_ENGINE_SOURCES
  ${QD_ENGINE_PART_DIR}/FormantEstimator.cpp
  ${QD_ENGINE_PART_DIR}/FormantFit.cpp
  ${QD_ENGINE_PART_DIR}/FormantFunctions.cpp
  ${QD_ENGINE_PART_DIR}/FormantPath.cpp
)
# Ceres Solver (with glog) for the fit of formant widths and amplitudes.
find_package(Ceres REQUIRED)
list(APPEND QD_ENGINE_PUBLIC_DEPS qd_kit qd_foundation qd_options)
list(APPEND QD_ENGINE_PRIVATE_DEPS Ceres::ceres)
# glog's short macro names (LOG, CHECK) stay out of the engine's unity sources.
set_source_files_properties(${QD_ENGINE_PART_DIR}/FormantFit.cpp PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
