# Copies each delivered database into the program folder's data/ unless that
# folder already holds it (for the main database: plain or compressed).
file(MAKE_DIRECTORY "${TO}")
foreach(_db dorvxt.dll report.mdb report_one.mdb)
  if(EXISTS "${TO}/${_db}" OR EXISTS "${TO}/${_db}l")
    continue()
  endif()
  file(COPY "${FROM}/${_db}" DESTINATION "${TO}")
endforeach()
