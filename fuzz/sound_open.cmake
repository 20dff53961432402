# Opening sound files: the check, the open and reads through the edit list, on arbitrary bytes.
qd_add_fuzz(sound_open SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/SoundOpenFuzz.cpp DEPS qd_engine)
