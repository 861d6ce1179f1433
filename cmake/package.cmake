# The Debian package (make package).
