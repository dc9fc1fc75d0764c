"""UTF-16 code units of UTF-8 texts as Python's decoder reads them, each
maximal invalid subpart replaced by U+FFFD. Reads one text a line, as hex
bytes, from the file named by the first argument; prints the units of each
as space-separated four-digit hex."""
import sys

with open(sys.argv[1]) as f:
    for line in f:
        units = bytes.fromhex(line.strip()).decode('utf-8', 'replace').encode('utf-16-le')
        print(' '.join('%04x' % (units[i] | units[i + 1] << 8) for i in range(0, len(units), 2)))
