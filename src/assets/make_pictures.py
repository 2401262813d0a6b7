#!/usr/bin/env python3
"""Writes the five 1024x700 screen backgrounds. Run after changing a control's position:
the drawn buttons and headings must lie exactly under the transparent labels."""
import os

FONT = "IPAPGothic, IPA Pゴシック, sans-serif"
W, H = 1024, 700
HERE = os.path.dirname(os.path.abspath(__file__))

TEAL = "#2E7D73"
TEAL_DARK = "#1F5F57"
TEAL_LIGHT = "#E6F2EE"
LINE = "#BCCEC8"
INK = "#2B3A38"
GREY = "#6B7775"


def text(x, y, s, size=13, fill=INK, anchor="start", weight="normal"):
    def one(dx):
        return (f'<text x="{x + dx:g}" y="{y}" font-family="{FONT}" font-size="{size}" fill="{fill}" '
                f'text-anchor="{anchor}">{s}</text>')
    # The Japanese font has no bold face and the renderer does not embolden: a second copy a
    # fraction of a pixel to the right gives the weight.
    if weight == "bold":
        return one(0) + one(max(0.6, size / 28))
    return one(0)


def defs():
    return f"""<defs>
<linearGradient id="bg" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#F7FAF9"/><stop offset="1" stop-color="#E7EFEC"/></linearGradient>
<linearGradient id="band" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#FFFFFF"/><stop offset="1" stop-color="#F1F6F4"/></linearGradient>
<linearGradient id="primary" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#3FA090"/><stop offset="1" stop-color="#2A7367"/></linearGradient>
<linearGradient id="print" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#5B87A6"/><stop offset="1" stop-color="#3F6784"/></linearGradient>
<linearGradient id="secondary" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#FFFFFF"/><stop offset="1" stop-color="#E9F2EF"/></linearGradient>
<linearGradient id="tab" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#3A9184"/><stop offset="1" stop-color="#2C7468"/></linearGradient>
<linearGradient id="hero" x1="0" y1="0" x2="1" y2="1"><stop offset="0" stop-color="#FFFFFF"/><stop offset="1" stop-color="#E2F0EB"/></linearGradient>
<linearGradient id="menu" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#FFFFFF"/><stop offset="1" stop-color="#EEF5F2"/></linearGradient>
</defs>"""


def page(body):
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{W}" height="{H}" viewBox="0 0 {W} {H}">'
            + "\n" + defs() + "\n" + f'<rect x="0" y="0" width="{W}" height="{H}" fill="url(#bg)"/>\n'
            + "\n".join(body) + "\n</svg>\n")


def title_band(title, height=50):
    return [f'<rect x="0" y="0" width="{W}" height="{height}" fill="url(#band)"/>',
            f'<rect x="0" y="{height}" width="{W}" height="2" fill="{TEAL}"/>',
            leaf(16, height / 2 - 12, 0.9),
            text(48, height / 2 + 8, title, 21, TEAL_DARK, weight="bold")]


def leaf(x, y, scale=1.0):
    """A tansy head: yellow button flowers over a green leaf."""
    s = scale
    return (f'<g transform="translate({x},{y}) scale({s})">'
            f'<path d="M4 26 C4 14 14 6 26 4 C24 16 16 24 4 26 Z" fill="#5FA777" stroke="#3E7F57" stroke-width="1"/>'
            f'<path d="M5 25 L20 10" stroke="#3E7F57" stroke-width="1" fill="none"/>'
            f'<circle cx="18" cy="8" r="5" fill="#F2C230" stroke="#C9971A" stroke-width="1"/>'
            f'<circle cx="25" cy="14" r="4" fill="#F2C230" stroke="#C9971A" stroke-width="1"/>'
            f'<circle cx="11" cy="5" r="3.5" fill="#F2C230" stroke="#C9971A" stroke-width="1"/>'
            f'</g>')


ICONS = {
    "search": '<circle cx="7" cy="7" r="5" fill="none" stroke="{c}" stroke-width="2"/>'
              '<path d="M11 11 L15 15" stroke="{c}" stroke-width="2.4" stroke-linecap="round"/>',
    "print": '<rect x="4" y="1" width="8" height="4" fill="none" stroke="{c}" stroke-width="1.5"/>'
             '<rect x="1" y="5" width="14" height="6" rx="1.5" fill="none" stroke="{c}" stroke-width="1.5"/>'
             '<rect x="4" y="9" width="8" height="6" fill="{b}" stroke="{c}" stroke-width="1.5"/>',
    "check": '<path d="M2 8 L6 12 L14 3" fill="none" stroke="{c}" stroke-width="2.4" stroke-linecap="round" '
             'stroke-linejoin="round"/>',
    "back": '<path d="M7 3 L2 8 L7 13" fill="none" stroke="{c}" stroke-width="2" stroke-linecap="round" '
            'stroke-linejoin="round"/><path d="M2 8 L14 8" stroke="{c}" stroke-width="2" stroke-linecap="round"/>',
    "close": '<path d="M3 3 L13 13 M13 3 L3 13" stroke="{c}" stroke-width="2.2" stroke-linecap="round"/>',
    "update": '<path d="M13 6 A6 6 0 1 0 14 9" fill="none" stroke="{c}" stroke-width="2" stroke-linecap="round"/>'
              '<path d="M14 1 L14 6 L9 6" fill="none" stroke="{c}" stroke-width="2" stroke-linecap="round" '
              'stroke-linejoin="round"/>',
    "pharmacy": '<rect x="1" y="6" width="14" height="9" fill="none" stroke="{c}" stroke-width="1.6"/>'
                '<path d="M0 7 L8 1 L16 7" fill="none" stroke="{c}" stroke-width="1.6" stroke-linejoin="round"/>'
                '<path d="M8 8 L8 13 M5.5 10.5 L10.5 10.5" stroke="{c}" stroke-width="1.8"/>',
    "list": '<rect x="1" y="1" width="14" height="14" rx="2" fill="none" stroke="{c}" stroke-width="1.6"/>'
            '<path d="M4 5 L12 5 M4 8 L12 8 M4 11 L9 11" stroke="{c}" stroke-width="1.6" stroke-linecap="round"/>',
}


def icon(name, x, y, color, back="#FFFFFF", scale=1.0):
    return f'<g transform="translate({x},{y}) scale({scale})">' + ICONS[name].format(c=color, b=back) + '</g>'


def button(rect, caption, kind="primary", icon_name=None, size=14):
    x, y, w, h = rect
    fill, stroke, ink = {
        "primary": ("url(#primary)", "#23665B", "#FFFFFF"),
        "print": ("url(#print)", "#365B75", "#FFFFFF"),
        "secondary": ("url(#secondary)", TEAL, TEAL_DARK),
    }[kind]
    out = [f'<rect x="{x + 0.5}" y="{y + 1.5}" width="{w - 1}" height="{h - 1}" rx="6" fill="#000000" '
           f'fill-opacity="0.10"/>',
           f'<rect x="{x + 0.5}" y="{y + 0.5}" width="{w - 1}" height="{h - 1}" rx="6" fill="{fill}" '
           f'stroke="{stroke}" stroke-width="1"/>']
    if kind != "secondary":
        out.append(f'<rect x="{x + 3}" y="{y + 1.5}" width="{w - 6}" height="1" fill="#FFFFFF" '
                   f'fill-opacity="0.30"/>')
    # Centre icon and caption together; IPA P Gothic sets kanji at about one em.
    tw = len(caption) * size * 0.98
    total = tw + (22 if icon_name else 0)
    left = x + (w - total) / 2
    if icon_name:
        out.append(icon(icon_name, left, y + (h - 16) / 2, ink, "#FFFFFF" if kind == "secondary" else "#4A8FA8"))
        left += 22
    out.append(text(left, y + h / 2 + size * 0.36, caption, size, ink, weight="bold"))
    return out


def panel(x, y, w, h, fill="#FFFFFF", stroke=LINE, rx=6):
    return (f'<rect x="{x + 0.5}" y="{y + 0.5}" width="{w - 1}" height="{h - 1}" rx="{rx}" fill="{fill}" '
            f'stroke="{stroke}" stroke-width="1"/>')


def tab_panel(x, y, w, h, tab_h, caption, tab_w=None, badge=None, size=13, notch=None):
    """A white panel with a teal heading tab along its top. A notch (x, y) lowers the panel's top
    edge right of x to y, leaving room for a button above it."""
    tw = tab_w or w
    if notch:
        nx, ny = notch
        r, b = x + w - 0.5, y + h - 0.5
        outline = (f'M{x + 0.5} {b - 6} L{x + 0.5} {y + 6.5} Q{x + 0.5} {y + 0.5} {x + 6.5} {y + 0.5} '
                   f'L{nx - 6} {y + 0.5} Q{nx} {y + 0.5} {nx} {y + 6.5} L{nx} {ny - 6} Q{nx} {ny + 0.5} {nx + 6} {ny + 0.5} '
                   f'L{r - 6} {ny + 0.5} Q{r} {ny + 0.5} {r} {ny + 6.5} L{r} {b - 6} Q{r} {b} {r - 6} {b} '
                   f'L{x + 6.5} {b} Q{x + 0.5} {b} {x + 0.5} {b - 6} Z')
        out = [f'<path transform="translate(1,2)" d="{outline}" fill="#000000" fill-opacity="0.05"/>',
               f'<path d="{outline}" fill="#FFFFFF" stroke="{LINE}" stroke-width="1"/>']
    else:
        out = [f'<rect x="{x + 1}" y="{y + 2}" width="{w}" height="{h}" rx="6" fill="#000000" fill-opacity="0.05"/>',
               panel(x, y, w, h)]
    out.append(f'<path d="M{x + 0.5} {y + tab_h} L{x + 0.5} {y + 6.5} Q{x + 0.5} {y + 0.5} {x + 6.5} {y + 0.5} '
               f'L{x + tw - 6.5} {y + 0.5} Q{x + tw - 0.5} {y + 0.5} {x + tw - 0.5} {y + 6.5} '
               f'L{x + tw - 0.5} {y + tab_h} Z" fill="url(#tab)" stroke="#26695E" stroke-width="1"/>')
    tx = x + 12
    if badge:
        cy = y + tab_h / 2
        out.append(f'<circle cx="{x + 21}" cy="{cy}" r="9" fill="#FFFFFF"/>')
        out.append(text(x + 21, cy + 4.5, badge, 12, TEAL_DARK, "middle", "bold"))
        tx = x + 36
    out.append(text(tx, y + tab_h / 2 + size * 0.37, caption, size, "#FFFFFF", weight="bold"))
    return out


def pane_frame(x, y, w, h):
    """Frame around a browser pane; its inside is what shows while the pane is hidden."""
    return [f'<rect x="{x - 2}" y="{y - 1}" width="{w + 4}" height="{h + 4}" rx="3" fill="#000000" '
            f'fill-opacity="0.05"/>',
            f'<rect x="{x - 1.5}" y="{y - 1.5}" width="{w + 3}" height="{h + 3}" rx="2" fill="#F8FBFA" '
            f'stroke="{LINE}" stroke-width="1"/>']


# ---- main menu ----------------------------------------------------------------------------

def main_menu():
    b = []
    b.append(f'<rect x="0" y="0" width="{W}" height="66" fill="url(#band)"/>')
    b.append(f'<rect x="0" y="66" width="{W}" height="2" fill="{TEAL}"/>')
    b += button((760, 26, 234, 30), "インターネットでデータ更新", "secondary", "update", 13)
    b += button((516, 26, 234, 30), "薬価基準ファイルから更新...", "secondary", "list", 13)
    # Hero
    b.append(f'<rect x="138" y="96" width="689" height="204" rx="12" fill="#000000" fill-opacity="0.05"/>')
    b.append(f'<rect x="137.5" y="94.5" width="688" height="203" rx="12" fill="url(#hero)" stroke="{LINE}"/>')
    b.append(leaf(200, 128, 3.2))
    b.append(text(318, 180, "タンジー", 52, TEAL_DARK, weight="bold"))
    b.append(f'<rect x="320" y="196" width="440" height="2" fill="#F2C230"/>')
    b.append(text(320, 228, "医療用医薬品 品質再評価情報の検索と備蓄管理", 18, INK))
    b.append(text(320, 258, "薬効分類・有効成分・製剤ごとに、価格・後発品・文献を一覧できます。", 13, GREY))
    # Menu entries
    b.append(text(141, 328, "メニュー", 13, TEAL_DARK, weight="bold"))
    b.append(f'<rect x="200" y="322" width="626" height="1" fill="{LINE}"/>')
    entries = [
        (338, "search", "品質再評価情報の検索", "一般名・販売名・薬効番号・会社名・五十音"),
        (390, "pharmacy", "保険薬局名・連絡先の登録", "備蓄一覧の印刷に記載される情報"),
        (442, "list", "備蓄一覧", "登録した備蓄医薬品の一覧と詳細"),
    ]
    for y, ic, caption, note in entries:
        b.append(f'<rect x="138" y="{y + 2}" width="689" height="40" rx="7" fill="#000000" fill-opacity="0.07"/>')
        b.append(f'<rect x="137.5" y="{y + 0.5}" width="688" height="39" rx="7" fill="url(#menu)" stroke="{LINE}"/>')
        b.append(f'<path d="M137.5 {y + 7.5} Q137.5 {y + 0.5} 144.5 {y + 0.5} L145 {y + 0.5} L145 {y + 39.5} '
                 f'L144.5 {y + 39.5} Q137.5 {y + 39.5} 137.5 {y + 32.5} Z" fill="{TEAL}"/>')
        b.append(f'<circle cx="174" cy="{y + 20}" r="14" fill="{TEAL_LIGHT}" stroke="#A9CFC4"/>')
        b.append(icon(ic, 166, y + 12, TEAL_DARK, "#E6F2EE"))
        b.append(text(200, y + 26, caption, 17, INK, weight="bold"))
        b.append(text(786, y + 25, note, 12, GREY, "end"))
        b.append(f'<path d="M803 {y + 13} L810 {y + 20} L803 {y + 27}" fill="none" stroke="{TEAL}" '
                 f'stroke-width="2.4" stroke-linecap="round" stroke-linejoin="round"/>')
    # News card
    b.append(f'<rect x="133" y="492" width="698" height="186" rx="8" fill="#000000" fill-opacity="0.05"/>')
    b.append(panel(132, 490, 698, 186, rx=8))
    b.append(f'<path d="M132.5 516 L132.5 498.5 Q132.5 490.5 140.5 490.5 L821.5 490.5 Q829.5 490.5 829.5 498.5 '
             f'L829.5 516 Z" fill="{TEAL_LIGHT}" stroke="{LINE}"/>')
    b.append(f'<rect x="142" y="497" width="4" height="14" fill="{TEAL}"/>')
    b.append(text(152, 509, "お知らせ・更新履歴", 13, TEAL_DARK, weight="bold"))
    return page(b)


# ---- search screen ------------------------------------------------------------------------

def search_screen():
    b = title_band("品質再評価情報の検索")
    b += button((848, 11, 165, 30), "メニューに戻る", "secondary", "back", 13)
    b += tab_panel(28, 60, 362, 72, 28, "手順1　検索する項目を選んでください")
    b += tab_panel(394, 60, 610, 72, 28, "手順2　キーワードを入力してください（省略可）", tab_w=440,
                   notch=(834, 88))
    # Syllabary panel: the kana buttons are real buttons, the picture only frames them.
    b += tab_panel(26, 142, 220, 390, 26, "五十音から探す")
    b.append(text(136, 188, "読みの頭文字をクリック", 11, GREY, "middle"))
    b.append(f'<rect x="36" y="194" width="200" height="1" fill="#DCE7E3"/>')
    b.append(f'<rect x="27" y="538" width="220" height="124" rx="6" fill="#000000" fill-opacity="0.05"/>')
    b.append(panel(26, 536, 220, 124))
    b.append(f'<rect x="27" y="537" width="218" height="52" rx="5" fill="{TEAL_LIGHT}"/>')
    b.append(f'<rect x="27" y="588" width="218" height="1" fill="#D3E3DE"/>')
    b += pane_frame(248, 144, 753, 537)
    b += button((848, 55, 164, 30), "備蓄一覧を一括印刷", "print", "print", 12)
    return page(b)


# ---- pharmacy registration ----------------------------------------------------------------

def setting_screen():
    b = title_band("保険薬局名・連絡先登録")
    b += button((835, 11, 165, 30), "メニューに戻る", "secondary", "back", 13)
    b += tab_panel(292, 170, 440, 364, 40, "保険薬局名・連絡先", size=16)
    b.append(text(512, 230, "備蓄一覧を印刷するとき、各ページに記載されます。", 12, GREY, "middle"))
    for y in (256, 320, 384):
        b.append(f'<rect x="330.5" y="{y - 11.5}" width="364" height="41" rx="5" fill="{TEAL_LIGHT}" '
                 f'stroke="#D3E3DE"/>')
    b.append(text(512, 450, "入力が終わったら「登録する」を押してください。", 12, GREY, "middle"))
    b += button((434, 472, 164, 31), "登録する", "primary", "check", 15)
    return page(b)


# ---- detail screens -----------------------------------------------------------------------

PANEL_CELLS = [(8, 68, "薬効番号"), (68, 188, "薬効分類"), (188, 348, "一般名"), (348, 458, "剤形"),
               (458, 568, "製剤特性"), (568, 650, "局外規第三部"), (650, 732, "溶出挙動"),
               (732, 816, "物理化学的性質")]


def detail_panel(filter_note):
    b = []
    # Header cells at the panel picture (8, 56, 808 x 26), values beneath (82..150).
    b.append(f'<rect x="9" y="58" width="808" height="94" rx="4" fill="#000000" fill-opacity="0.05"/>')
    b.append(f'<rect x="8.5" y="56.5" width="807" height="93" rx="4" fill="#FFFFFF" stroke="{LINE}"/>')
    b.append(f'<path d="M8.5 82 L8.5 60.5 Q8.5 56.5 12.5 56.5 L811.5 56.5 Q815.5 56.5 815.5 60.5 L815.5 82 Z" '
             f'fill="url(#tab)" stroke="#26695E"/>')
    for left, right, caption in PANEL_CELLS:
        if left > 8:
            b.append(f'<rect x="{left}" y="58" width="1" height="23" fill="#FFFFFF" fill-opacity="0.45"/>')
            b.append(f'<rect x="{left}" y="83" width="1" height="66" fill="#DCE7E3"/>')
        size = 12 if len(caption) <= 5 else (11 if len(caption) == 6 else 10)
        b.append(text((left + right) / 2, 74, caption, size, "#FFFFFF", "middle", "bold"))
    b.append(f'<rect x="568" y="83" width="247" height="66" fill="#F6FAF8"/>')
    for left in (568, 650, 732):
        b.append(f'<rect x="{left}" y="83" width="1" height="66" fill="#DCE7E3"/>')
    # Filter list beside the panel.
    b.append(f'<rect x="825" y="55" width="192" height="97" rx="4" fill="{TEAL_LIGHT}" stroke="{LINE}"/>')
    b += pane_frame(8, 156, 1008, 518)
    return b


def detail_screen():
    b = title_band("詳細表示")
    b.append(text(150, 33, "有効成分ごとの製剤一覧", 12, GREY))
    b += button((504, 11, 160, 30), "登録する", "primary", "check", 14)
    b += button((676, 11, 160, 30), "印刷する", "print", "print", 14)
    b += button((848, 11, 165, 30), "閉じる", "secondary", "close", 14)
    b += detail_panel("剤形別絞り込み表示")
    return page(b)


def stockpile_screen():
    b = title_band("備蓄一覧")
    b.append(text(150, 33, "登録済みの備蓄医薬品", 12, GREY))
    b += button((848, 11, 165, 30), "メニューに戻る", "secondary", "back", 13)
    b += detail_panel("薬効番号絞り込み表示")
    return page(b)


def main():
    for name, make in (("frmMain", main_menu), ("frmList", search_screen), ("frmSetting", setting_screen),
                       ("frmDetail", detail_screen), ("frmDetail2", stockpile_screen)):
        with open(os.path.join(HERE, name + ".svg"), "w", encoding="utf-8", newline="\n") as f:
            f.write(make())


if __name__ == "__main__":
    main()
