#!/bin/sh
# Starts the reader by its folder's path, so that it finds font.bmp and
# bookmarks beside itself, on the file given or on the listing of the
# directory it is started in: it does not change into its folder.
exec "$(dirname "$0")/reader" "$@"
