# View models and read caches: the range model, the waveform summary, the read caches in front of
# the file manager, the spectral filter and its stream cache, the spectrogram column store and the
# spectrogram, waveform, spectrum and EGG-history models.
file(GLOB QD_VIEWMODEL_SOURCES CONFIGURE_DEPENDS ${QD_ENGINE_PART_DIR}/*.cpp)
list(APPEND QD_ENGINE_SOURCES ${QD_VIEWMODEL_SOURCES})
