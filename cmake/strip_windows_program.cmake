# Run by the install of the Windows build: the installed program, and so the
# zip's, goes without its DWARF, nine tenths of the file, which no debug-help
# library of Windows reads and Wine's reads only inside the program it
# describes. The symbol table stays. The build's own program keeps all of it
# for the tests. objcopy stamps the header with the time of SOURCE_DATE_EPOCH,
# or the configured one, so that two installs give the same bytes.
set(program "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/sum64.exe")
set(date "${SUM64_SOURCE_DATE_EPOCH}")
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(date "$ENV{SOURCE_DATE_EPOCH}")
endif()
set(with_date)
if(date)
  set(with_date "${CMAKE_COMMAND}" -E env "SOURCE_DATE_EPOCH=${date}")
endif()
execute_process(COMMAND ${with_date} "${SUM64_OBJCOPY}" --strip-debug "${program}" COMMAND_ERROR_IS_FATAL ANY)
