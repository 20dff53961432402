# View models: the range model, the waveform summary, the spectral filter's stream cache, the
# spectrogram column store and the spectrogram, waveform and EGG-history models.
file(GLOB QD_VIEWMODEL_SOURCES CONFIGURE_DEPENDS ${QD_ENGINE_PART_DIR}/*.cpp)
list(APPEND QD_ENGINE_SOURCES ${QD_VIEWMODEL_SOURCES})
