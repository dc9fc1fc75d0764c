"""The panel applet's page: each file named on the command line must parse as HTML and hold one element
with each of the six ids the game writes. Prints what is wrong and exits 1, else exits 0."""
import sys
from html.parser import HTMLParser

IDS = ["gamemode", "hpVal", "xpVal", "detailName", "detail", "music"]


class Ids(HTMLParser):
    def __init__(self):
        super().__init__()
        self.ids = []

    def handle_starttag(self, tag, attrs):
        for name, value in attrs:
            if name == "id":
                self.ids.append(value)


def main(paths):
    wrong = []
    for path in paths:
        parser = Ids()
        try:
            with open(path, encoding="utf-8") as f:
                parser.feed(f.read())
            parser.close()
        except OSError as e:
            wrong.append(f"{path}: {e}")
            continue
        for want in IDS:
            n = parser.ids.count(want)
            if n != 1:
                wrong.append(f"{path}: id {want!r} found {n} times")
    for w in wrong:
        print(w)
    return 1 if wrong or not paths else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
