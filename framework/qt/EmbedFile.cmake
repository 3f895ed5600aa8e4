# Writes a file's bytes as a C++ array: cmake -DINPUT=... -DOUTPUT=... -DNAME=... -P EmbedFile.cmake
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" length)
math(EXPR size "${length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(WRITE "${OUTPUT}" "// Made by EmbedFile.cmake from ${NAME}; not edited by hand.\n"
     "extern const unsigned char k${NAME}[];\nextern const int k${NAME}Size;\n"
     "const unsigned char k${NAME}[] = {${bytes}};\nconst int k${NAME}Size = ${size};\n")
