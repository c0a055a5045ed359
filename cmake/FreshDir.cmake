# cmake -DDIR=<folder> -P FreshDir.cmake: empties a folder (creating it), so that a fuzz run
# always starts from its seed corpus alone.
file(REMOVE_RECURSE "${DIR}")
file(MAKE_DIRECTORY "${DIR}")
