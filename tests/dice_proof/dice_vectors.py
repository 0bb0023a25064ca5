#!/usr/bin/env python3
"""Known answers for the checkable dice, computed apart from the C++ code with Python's own
hashlib and hmac. Run it to regenerate the tables of test_dice_proof.cpp:

    python3 tests/dice_proof/dice_vectors.py

    commitment  = hex(SHA-256(seed))
    block(n, k) = HMAC-SHA-256(key = seed, n as 8 bytes big-endian || k as 4 bytes big-endian)
    die(n)      = 1 + (b mod 6) for the first byte b < 252 of block(n, 0), block(n, 1), ...
"""
import hashlib
import hmac

SEEDS = [
    "00" * 32,
    "0102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f20",
    "ff" * 32,
    hashlib.sha256(b"ruvi dice").hexdigest(),
]


def block(seed, n, k):
    return hmac.new(bytes.fromhex(seed), n.to_bytes(8, "big") + k.to_bytes(4, "big"), hashlib.sha256).digest()


def die(seed, n):
    """The die and the index of the byte it came from (counting over the blocks)."""
    k = 0
    while True:
        for i, b in enumerate(block(seed, n, k)):
            if b < 252:
                return 1 + b % 6, 32 * k + i
        k += 1


NAMES = ["ZERO_SEED", "SEED", "ONES_SEED", "NAMED_SEED"]  # as test_dice_proof.cpp calls them


def literal(seed):
    return NAMES[SEEDS.index(seed)]


print("// Commitments")
for seed in SEEDS:
    print('{%s, "%s"},' % (literal(seed), hashlib.sha256(bytes.fromhex(seed)).hexdigest()))

# Counters that differ in every byte of their 8, small and past 32 bits: a counter written in
# another byte order, or cut to fewer bytes, draws another die.
COUNTERS = [0, 1, 2, 5, 255, 256, 65537, 2**32 - 1, 2**32, 2**32 + 7, 2**40 + 3, 2**63 + 1, 2**64 - 1]
print("// Dice at counters spread over the 8 bytes")
for seed in SEEDS[1:]:
    for n in COUNTERS:
        print("{%s, %du, %d}," % (literal(seed), n, die(seed, n)[0]))

# The first counter of the second seed whose block 0 opens with each byte from 250 to 255, and
# the first whose block opens with two bytes of 252 or more: the draw must take the byte that the
# threshold keeps, not the first.
print("// Counters whose first byte is near the threshold")
seed = SEEDS[1]
wanted = {250: None, 251: None, 252: None, 253: None, 254: None, 255: None, "two": None}
n = 0
while any(v is None for v in wanted.values()):
    b = block(seed, n, 0)
    if b[0] in wanted and wanted[b[0]] is None:
        wanted[b[0]] = n
    if b[0] >= 252 and b[1] >= 252 and wanted["two"] is None:
        wanted["two"] = n
    n += 1
for key, n in wanted.items():
    b = block(seed, n, 0)
    d, at = die(seed, n)
    print("{%du, %d, %d, %d}, // the die is byte %d's" % (n, b[0], b[1], d, at))
