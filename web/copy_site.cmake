# Copies the site folder FROM into TO keeping each file's time, which the
# page's server compares to send a compressed form only if it is not older
# than its file (cmake -E copy_directory gives every copy a new time).
#   cmake -DFROM=FOLDER -DTO=FOLDER -P copy_site.cmake
file(COPY "${FROM}/" DESTINATION "${TO}")
