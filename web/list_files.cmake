# cmake -DFOLDER=DIR -P list_files.cmake: writes DIR/files.json, the names of the files in DIR,
# for the page to fetch.
file(GLOB names RELATIVE ${FOLDER} ${FOLDER}/*)
list(REMOVE_ITEM names files.json)
list(SORT names)
list(TRANSFORM names PREPEND "\"")
list(TRANSFORM names APPEND "\"")
list(JOIN names ", " json)
file(WRITE ${FOLDER}/files.json "[${json}]\n")
