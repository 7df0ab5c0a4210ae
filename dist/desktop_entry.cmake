# Writes the desktop menu entry when it is installed, because only then is
# the prefix known (`cmake --install --prefix DIR` overrides the configured
# one).  The entry starts the demo by its full path, so the menu finds it
# wherever it went, on PATH or not.
#   ENTRY_SOURCE  the entry with @RAYLATTICE_EXEC@ in its Exec line
#   ENTRY_OUTPUT  where to write it in the build tree
#   ENTRY_BINDIR  the programs' folder, absolute or under the prefix

if(IS_ABSOLUTE "${ENTRY_BINDIR}")
  set(program "${ENTRY_BINDIR}/raylattice")
else()
  set(program "${CMAKE_INSTALL_PREFIX}/${ENTRY_BINDIR}/raylattice")
endif()
if(program MATCHES "[\n\r]")
  message(FATAL_ERROR "a desktop entry cannot start a program whose path holds a line break: ${program}")
endif()

# A plain path stands as it is.  Any other is quoted: inside the quotes ",
# `, $ and \ take a backslash, and since the value itself is a string in
# which a backslash is written \\, each of those backslashes is doubled;
# a % is a field code unless written %%.
if(program MATCHES "^[A-Za-z0-9/._+-]+$")
  set(RAYLATTICE_EXEC "${program}")
else()
  string(REPLACE "\\" "\\\\\\\\" quoted "${program}")
  string(REGEX REPLACE "([\"`$])" "\\\\\\\\\\1" quoted "${quoted}")
  string(REPLACE "%" "%%" quoted "${quoted}")
  set(RAYLATTICE_EXEC "\"${quoted}\"")
endif()
configure_file("${ENTRY_SOURCE}" "${ENTRY_OUTPUT}" @ONLY)
