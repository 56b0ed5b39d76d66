# Writes the MP3 given as MP3 into the header HEADER as a byte array.
file(READ ${MP3} _hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," _bytes "${_hex}")
file(WRITE ${HEADER} "#pragma once\n// Generated at build time from a lame-encoded tone.\nstatic const unsigned char FAKE_VOICE_MP3[] = {${_bytes}};\n")
