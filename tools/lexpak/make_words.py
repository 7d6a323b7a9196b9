#!/usr/bin/env python3
"""Generates the LEXPAK word dictionary, resources/lexpak/words.txt.

The dictionary is part of the on-air format: every station must hold the same list, so it is
generated once and committed; the build reads only the committed file. Re-running this script
against the same word lists gives a byte-identical file (compare it with `--check`).

Source: the SCOWL word lists as installed by Debian's `scowl` package (version 2020.12.07-2)
under /usr/share/dict/scowl. Their notice is kept in resources/lexpak/SCOWL-NOTICE.txt.

Index order (the index fixes the code word; low indices get the short code words):
  0..69     the most useful single characters (letters by frequency, digits, the blank,
            punctuation, line feed, the four braces/bar/tilde characters)
  70..      a hand list of radio words (Q-codes, abbreviations, numbers, bands, groups,
            commands of the protocol)
  then      the SCOWL levels 10, 20, 35, 40, 50, 55, 60, 70 (and 80 until the list is full),
            each level's words upper-cased, filtered to the character set, shortest first and
            in byte order within a length, de-duplicated against everything before
  last 33   the rare single characters, in byte order

File format: Latin-1 bytes, one entry per line, each line ending in a line feed, line n
holding the word of index n. The three single-character entries that would not survive as a
plain line (line feed, 0x1A and the blank) are written as the escape "\\xHH" with lower-case
hex digits; since no entry contains a lower-case letter, no word can be mistaken for one.
"""

import argparse
import os
import sys

SCOWL_DIR = "/usr/share/dict/scowl"
SCOWL_VERSION = "2020.12.07-2"
SIZE = 262144
MAX_LEN = 26
# SCOWL levels in order of commonness; the last one only fills up to SIZE.
LEVELS = ["10", "20", "35", "40", "50", "55", "60", "70", "80"]
# Spelling categories taken from SCOWL (american spelling with the common english lists and
# the special lists, all sub-categories).
CATEGORIES = ("english-", "american-", "special-")

# The 103-byte character set.
CHARSET = (
    [0x0A, 0x1A]
    + list(range(0x20, 0x61))
    + [0x7B, 0x7C, 0x7D, 0x7E, 0xA1, 0xBF]
    + list(range(0xC0, 0xD7))
    + list(range(0xD8, 0xDF))
)
CHARSET_SET = frozenset(CHARSET)
assert len(CHARSET) == 103

# The only characters that begin a word of two or more characters.
FIRST = frozenset(b"'-.123456789:<=@ABCDEFGHIJKLMNOPQRSTUVWXYZ")
assert len(FIRST) == 42

# Indices 0 to 69: single characters in order of usefulness.
COMMON_SINGLES = (
    b"ETAOINS"                      # 5-bit code words
    + b"RHLDCUMFPGWYBVK"
    + b"0123456789"
    + b"XJQZ"
    + b" "
    + b".,?/-'!:;()\"+=@&*#$%<>[]_\\^`"
    + b"\n{|}~"
)
assert len(COMMON_SINGLES) == 70 and len(set(COMMON_SINGLES)) == 70
RARE_SINGLES = bytes(c for c in CHARSET if c not in set(COMMON_SINGLES))
assert len(RARE_SINGLES) == 33

# Words of the air, from index 70 on. Order matters only within this list (earlier = shorter
# code word); duplicates of earlier entries are skipped.
RADIO_WORDS = """
CQ DE K KN SK BK AR BT 73 88 TU TNX TKS THX FB OM YL XYL HR HW ES UR RST RPT PSE PLS
AGN ABT ANT CU CUL BCNU CUAGN DX GA GE GM GN GL GUD HI HPE MNI NR NW OP OPR PWR RIG RX
TX TRX SIG SRI SWL TEST VY WX WKD WKG WPM XCVR XMTR RCVR SKED CFM CPY CL DR FER OB OT
HB HEARTBEAT SNR SNR? HEARING HEARING? GRID GRID? STATUS STATUS? MSG MSGS MSGS? TO:
QUERY CALL INFO INFO? CPY? RR QSL QSL? CMD NO YES ACK NACK AGN? DIT
@ALLCALL @HB @CQ @QSO @NET @ZEL @ZELNET @APRSIS @EMCOMM @ARES @RACES @MARS @SKYWARN
@AMRRON @RAYNET @RADAR @NTS @CONTEST @FIELDDAY @QSOPARTY @RAGCHEW @SOTA @IOTA @POTA
@QRP @QRO @COMMAND @CONTROL @DX/NA @DX/SA @DX/EU @DX/AS @DX/AF @DX/OC @DX/AN
@REGION/1 @REGION/2 @REGION/3 @GROUP/0 @GROUP/1 @GROUP/2 @GROUP/3 @GROUP/4 @GROUP/5
@GROUP/6 @GROUP/7 @GROUP/8 @GROUP/9 @RESERVE/0 @RESERVE/1 @RESERVE/2 @RESERVE/3
@RESERVE/4 <....>
QRA QRB QRG QRH QRI QRK QRL QRM QRN QRO QRP QRQ QRS QRT QRU QRV QRX QRZ QSA QSB QSD QSG
QSK QSM QSN QSO QSP QSR QST QSU QSV QSW QSX QSY QSZ QTA QTC QTH QTR QRZ? QTH? QRL? QSB?
QRM? QRN? QSY? QRV? QRX? QSOS QSLS
599 5NN 59 58 57 56 55 579 589 569 559 549 539 529 449 339 229 33 44 99 72 5W 10W 100W
1KW QRPP CQDX CQCQ DXCC DXPED DXPEDITION DXER DXERS DXING LOTW EQSL QRZ.COM
160M 80M 75M 60M 40M 30M 20M 17M 15M 12M 11M 10M 6M 4M 2M 1.25M 70CM 33CM 23CM 13CM
630M 2200M HF VHF UHF MF LF SHF MHZ KHZ HZ KW W DB DBM DBI SWR ATU TUNER
CW SSB USB LSB AM FM RTTY PSK PSK31 PSK63 SSTV ZEL DIGI DIGITAL MODE MODES DATA
DIPOLE YAGI VERT VERTICAL EFHW OCF LOOP BEAM GP LW WIRE COAX BALUN MAST TOWER ROTOR
QSO QRP QRO POTA SOTA IOTA WWFF FD NET NETS CONTEST CONTESTS FIELD DAY
UTC GMT Z LOC LOCATOR NAME QTH RIG ANT WX TEMP 5NN
<AR> <SK> <BT> <KN> <BK> <AS> <HH> <CL> <SOS>
-01 -02 -03 -04 -05 -06 -07 -08 -09 -10 -11 -12 -13 -14 -15 -16 -17 -18 -19 -20 -21
-22 -23 -24 -25 -26 -27 -28 -29 -30 -- --- ... .. :) :( :-) :-( :D :P =) == 'EM 'TIL
'CAUSE 'BOUT 'N' 'S
10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30 31 32 34 35 36 37 38 39
40 41 42 43 45 46 47 48 49 50 51 52 53 54 60 61 62 63 64 65 66 67 68 69 70 71 74 75 76
77 78 79 80 81 82 83 84 85 86 87 89 90 91 92 93 94 95 96 97 98 100 200 250 300 400 500
600 700 800 900 1000 1500 2000 5000 10000
OK VE VK ZL ZS JA DL EA EI PA SP UA KH VU PY LU CE XE HK YV OH SM LA OZ
"""


def radio_words():
    return [w.encode("latin-1") for w in RADIO_WORDS.split()]


def to_upper_latin1(word):
    """Upper-cases a SCOWL word into Latin-1 bytes; None when it has no Latin-1 form."""
    out = bytearray()
    for ch in word:
        o = ord(ch)
        if 0x61 <= o <= 0x7A or (0xE0 <= o <= 0xFE and o != 0xF7):
            o -= 0x20  # a-z and the Latin-1 lower-case letters with an upper-case form
        if o > 0xFF:
            return None
        out.append(o)
    return bytes(out)


def acceptable(word):
    """A word of two or more characters that may enter the dictionary."""
    return (
        2 <= len(word) <= MAX_LEN
        and word[0] in FIRST
        and all(c in CHARSET_SET and c not in (0x20, 0x0A, 0x1A) for c in word)
    )


def level_words(scowl_dir, level):
    words = set()
    for name in sorted(os.listdir(scowl_dir)):
        if not name.startswith(CATEGORIES) or not name.endswith("." + level):
            continue
        with open(os.path.join(scowl_dir, name), encoding="utf-8") as f:
            for line in f:
                w = to_upper_latin1(line.strip())
                if w is not None and acceptable(w):
                    words.add(w)
    return sorted(words, key=lambda w: (len(w), w))


def build(scowl_dir):
    entries = [bytes([c]) for c in COMMON_SINGLES]
    seen = set(bytes([c]) for c in CHARSET)  # every single character has its fixed place
    body_limit = SIZE - len(RARE_SINGLES)

    for w in radio_words():
        if len(w) == 1:
            continue
        if not acceptable(w):
            raise SystemExit("radio word not acceptable: %r" % w)
        if w not in seen:
            seen.add(w)
            entries.append(w)

    for level in LEVELS:
        for w in level_words(scowl_dir, level):
            if len(entries) == body_limit:
                break
            if w not in seen:
                seen.add(w)
                entries.append(w)
        if len(entries) == body_limit:
            break
    if len(entries) != body_limit:
        raise SystemExit("word lists too small: %d entries" % len(entries))

    entries.extend(bytes([c]) for c in RARE_SINGLES)
    check(entries)
    return entries


def check(entries):
    assert len(entries) == SIZE
    assert len(set(entries)) == SIZE
    assert all(len(e) == 1 for e in entries[:70])
    assert b" " in entries[:70]
    assert set(e[0] for e in entries if len(e) == 1) == CHARSET_SET
    starters = set(e[0] for e in entries if len(e) > 1)
    assert starters == FIRST, sorted(FIRST - starters)
    for e in entries:
        assert 1 <= len(e) <= MAX_LEN and all(c in CHARSET_SET for c in e), e
        assert len(e) == 1 or not (set(e) & {0x20, 0x0A, 0x1A}), e


ESCAPED = (0x0A, 0x1A, 0x20)


def encode(entries):
    out = bytearray()
    for e in entries:
        if len(e) == 1 and e[0] in ESCAPED:
            out += b"\\x%02x" % e[0]
        else:
            out += e
        out += b"\n"
    return bytes(out)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    default_out = os.path.join(here, "..", "..", "resources", "lexpak", "words.txt")
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--scowl", default=SCOWL_DIR, help="SCOWL final/ word list folder")
    ap.add_argument("--out", default=default_out, help="dictionary file to write")
    ap.add_argument("--check", action="store_true",
                    help="compare with the existing file instead of writing it")
    args = ap.parse_args()

    data = encode(build(args.scowl))
    if args.check:
        with open(args.out, "rb") as f:
            same = f.read() == data
        print("identical" if same else "DIFFERENT")
        return 0 if same else 1
    with open(args.out, "wb") as f:
        f.write(data)
    print("wrote %d entries (%d bytes) to %s" % (SIZE, len(data), os.path.normpath(args.out)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
