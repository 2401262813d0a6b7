#!/usr/bin/env python3
"""Makes drugs.tsv, the committed extract of the national drug price list that samplegen draws
from. Run once by a developer who has the list; the build needs only drugs.tsv.

    extract_drugs.py drug-price-list-2025-07-16.csv > drugs.tsv

Keeps oral and external preparations whose ingredient name can be read with kana.tsv, whole
ingredient groups (at most 24 preparations each), about 4,000 rows.
"""
import csv
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))


def load_table():
    table = []
    with open(os.path.join(HERE, 'kana.tsv'), encoding='utf-8') as f:
        for line in f:
            line = line.rstrip('\n')
            if line and not line.startswith('#'):
                word, kana = line.split('\t')
                table.append((word, kana))
    table.sort(key=lambda e: -len(e[0]))
    return table


def readable(name, table):
    i = 0
    while i < len(name):
        c = name[i]
        if '\u4e00' <= c <= '\u9fff':
            for word, _ in table:
                if name.startswith(word, i):
                    i += len(word)
                    break
            else:
                return False
            continue
        i += 1
    return True


def main():
    table = load_table()
    with open(os.path.join(HERE, 'categories.tsv'), encoding='utf-8') as f:
        categories = {l.split('\t')[0] for l in f if l.strip()}
    rows = list(csv.DictReader(open(sys.argv[1], encoding='utf-8')))
    groups = {}
    for r in rows:
        name = r['成分名']
        if r['区分'] not in ('内用薬', '外用薬') or '（' in name or not name:
            continue
        if r['薬価基準収載医薬品コード'][:3] not in categories or not readable(name, table):
            continue
        groups.setdefault(name, []).append(r)
    names = sorted(groups, key=lambda n: groups[n][0]['薬価基準収載医薬品コード'])
    out = sys.stdout
    out.write('# code\tkind\tingredient\tstrength\tbrand\tcompany\tgeneric\toriginator\tprice\n')
    total = 0
    for k, name in enumerate(names):
        # every third group, plus all hydrochlorides, which the kana index lists apart
        if k % 3 != 0 and not name.endswith('塩酸塩'):
            continue
        for r in groups[name][:24]:
            fields = [r['薬価基準収載医薬品コード'], r['区分'][0], name, r['規格'], r['品名'], r['メーカー名'],
                      r['診療報酬において加算等の算定対象となる後発医薬品'], r['先発医薬品'], r['薬価']]
            out.write('\t'.join(f.replace('\t', ' ') for f in fields) + '\n')
            total += 1
    print(total, 'rows from', len(names), 'readable groups', file=sys.stderr)


if __name__ == '__main__':
    main()
