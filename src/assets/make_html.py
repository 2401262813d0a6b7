#!/usr/bin/env python3
"""Writes the shipped pages of appfolder/HTML as Windows-31J with CR LF.

The four framing templates are joined line by line without line breaks, so every line here
ends where running two lines together is harmless (after a tag, a declaration or a brace).
The header strips and the generated tables share one column width scheme so their columns
line up; the result panes always show a 14 px scrollbar, which the header strips leave free."""
import os

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "appfolder", "HTML")

FONT = 'font-family: "IPAPGothic", "IPA Pゴシック", "Meiryo", sans-serif;'
SCROLLBAR = 14

# Search result rows: link, category, dosage forms, characteristics, contents, step (pane 753 wide).
LIST_COLS = [200, 126, 96, 100, 160, 56]
LIST_HEADS = ["名称（クリックで詳細表示）", "薬効分類", "剤形", "製剤特性", "含量", "ステップ"]
# Collapsed borders add one pixel (half the outer border on each side).
assert sum(LIST_COLS) + 1 == 753 - SCROLLBAR

# Detail and stockpile rows: 14 cells (pane 1008 wide).
DETAIL_COLS = [60, 70, 40, 38, 194, 118, 92, 64, 64, 64, 50, 38, 62, 39]
assert sum(DETAIL_COLS) + 1 == 1008 - SCROLLBAR
DETAIL_HEADS = ["剤形", "製剤特性", "ｽﾃｯﾌﾟ", "標準", "販売名", "会社名", "含量", "単位薬価",
                "１日薬価<br>（最小）", "１日薬価<br>（最大）", "後発品", "規格", "公示<br>承認", "備蓄"]
STOCK_HEADS = DETAIL_HEADS[:5] + ["一般名"] + DETAIL_HEADS[6:13] + ["詳細"]
# The generic-product column holds a short mark ("後発品", "★") that must not break.
NOWRAP_COL = DETAIL_HEADS.index("後発品") + 1


def colgroup(widths):
    return "<colgroup>" + "".join(f'<col style="width: {w}px;">' for w in widths) + "</colgroup>"


def scrollbar_css():
    return [
        "::-webkit-scrollbar { width: 14px; height: 14px; }",
        "::-webkit-scrollbar-track { background: #EEF4F2; }",
        "::-webkit-scrollbar-thumb { background: #B7CCC6; border: 3px solid #EEF4F2; border-radius: 7px; }",
        "::-webkit-scrollbar-thumb:hover { background: #8FB3A9; }",
    ]


def table_css(width):
    return [
        f"table.grid {{ border-collapse: collapse; table-layout: fixed; width: {width}px; }}",
        "table.grid td, table.grid th { border: 1px solid #C9D8D3; padding: 3px 4px; "
        "word-break: break-all; overflow-wrap: anywhere; }",
    ]


def head(title, css):
    lines = ["<!DOCTYPE html>", '<html lang="ja">', "<head>", '<meta charset="Shift_JIS">',
             f"<title>{title}</title>", "<style>"]
    lines += css
    lines += ["</style>", "</head>"]
    return lines


def nowrap_css(col):
    return [f"table.grid td:nth-child({col}), table.grid th:nth-child({col}) {{ white-space: nowrap; "
            "word-break: keep-all; overflow: hidden; text-overflow: ellipsis; padding-left: 1px; "
            "padding-right: 1px; }"]


def header_page(title, widths, heads, height, nowrap=None):
    css = [
        f"html, body {{ margin: 0; padding: 0; height: {height}px; overflow: hidden; }}",
        f"body {{ {FONT} font-size: 12px; background: #2E7D73; color: #FFFFFF; }}",
    ] + table_css(sum(widths)) + [
        f"table.grid {{ height: {height}px; }}",
        "table.grid th { border-color: #5E9F94; background: #2E7D73; font-size: "
        f"{12 if height < 40 else 11}px; font-weight: bold; line-height: 1.2; text-align: center; "
        "vertical-align: middle; }",
    ] + (nowrap_css(nowrap) if nowrap else [])
    lines = head(title, css)
    lines += ["<body>", '<table class="grid">', colgroup(widths), "<tr>"]
    lines += [f"<th>{h}</th>" for h in heads]
    lines += ["</tr>", "</table>", "</body>", "</html>"]
    return lines


def row_groups_css(width, height):
    # Row groups after the first screenful (written by the renderers) are laid out only when they
    # come into view; the estimate keeps the scrollbar close until then. Each group's table
    # overlaps the border above it, so the lines stay one pixel wide.
    return [f"div.rows {{ content-visibility: auto; contain-intrinsic-size: auto {width}px auto {height}px; "
            "margin-top: -1px; }"]


def list_main_top():
    css = ["html { overflow-y: scroll; }"] + scrollbar_css() + [
        f"body {{ margin: 0; {FONT} font-size: 12px; color: #2B3A38; background: #F8FBFA; }}",
    ] + table_css(sum(LIST_COLS)) + [
        "table.grid td { line-height: 1.45; vertical-align: top; }",
        "table.grid td:first-child { font-weight: bold; }",
        "a { color: #1F5F57; text-decoration: none; }",
        "a:hover { color: #C0392B; text-decoration: underline; }",
    ] + row_groups_css(sum(LIST_COLS) + 1, 2600)
    lines = head("検索結果", css)
    lines += ["<body>", '<table class="grid">', colgroup(LIST_COLS)]
    return lines


def list_main_bot():
    return ["</table>", "</body>", "</html>"]


def detail_main_top():
    css = ["html { overflow-y: scroll; }"] + scrollbar_css() + [
        f"body {{ margin: 0; {FONT} font-size: 12px; color: #2B3A38; background: #F8FBFA; }}",
        "form { margin: 0; }",
    ] + table_css(sum(DETAIL_COLS)) + [
        "table.grid td { background: #FFFFFF; line-height: 1.4; vertical-align: middle; }",
        "table.grid tr:nth-child(even) td { background: #F2F8F6; }",
        "table.grid tr:hover td { background: #FFF6D6; }",
        "input[type=checkbox] { width: 16px; height: 16px; margin: 0; cursor: pointer; }",
        "a { color: #1F5F57; font-weight: bold; }",
        "a:hover { color: #C0392B; }",
    ] + nowrap_css(NOWRAP_COL) + row_groups_css(sum(DETAIL_COLS) + 1, 4500)
    lines = head("詳細表示", css)
    lines += ["<body>", '<form name="regform">', '<table class="grid">', colgroup(DETAIL_COLS)]
    return lines


def detail_main_bot():
    return ["</table>", "</form>", "</body>", "</html>"]


def blank():
    css = [
        f"html, body {{ margin: 0; height: 100%; background: #F8FBFA; {FONT} color: #5B6966; }}",
        "div.hint { margin: 64px auto 0 auto; width: 480px; padding: 20px 24px; background: #FFFFFF; "
        "border: 1px solid #C9D8D3; border-radius: 8px; font-size: 13px; line-height: 1.8; }",
        "div.hint h1 { margin: 0 0 8px 0; font-size: 15px; color: #1F5F57; }",
        "div.hint ol { margin: 0; padding-left: 22px; }",
    ]
    lines = head("検索", css)
    lines += ["<body>", '<div class="hint">', "<h1>検索のしかた</h1>", "<ol>",
              "<li>手順１で検索する項目を選びます。</li>",
              "<li>手順２でキーワードを入力し、「検　索」を押します。</li>",
              "<li>または、五十音のボタンで読みの頭文字から探します。</li>",
              "<li>結果の名称をクリックすると、詳細が表示されます。</li>",
              "</ol>", "</div>", "</body>", "</html>"]
    return lines


def topic():
    css = scrollbar_css() + [
        f"html, body {{ margin: 0; padding: 0; background: #FFFFFF; {FONT} color: #2B3A38; }}",
        "body { padding: 6px 12px 8px 12px; font-size: 12px; line-height: 1.6; }",
        "dl { margin: 0; }",
        "dt { float: left; clear: left; width: 86px; color: #1F5F57; font-weight: bold; }",
        "dd { margin: 0 0 3px 92px; padding-bottom: 3px; border-bottom: 1px dotted #D3E0DC; }",
        "span.new { display: inline-block; margin-right: 6px; padding: 0 5px; border-radius: 3px; "
        "background: #F2C230; color: #5A4300; font-size: 10px; font-weight: bold; }",
    ]
    lines = head("お知らせ", css)
    lines += ["<body>", "<dl>",
              "<dt>2026年12月</dt>",
              '<dd><span class="new">NEW</span>タンジー Version 8.0 Revision 3 を公開しました。</dd>',
              "<dt>2026年12月</dt>",
              "<dd>医薬品データと品質再評価の文献（PDF）を更新しました。</dd>",
              "<dt>2026年10月</dt>",
              "<dd>備蓄一覧の印刷で、保険薬局名・所在地・電話番号を各ページに記載するようにしました。</dd>",
              "<dt>2026年8月</dt>",
              "<dd>五十音検索に［塩酸塩］の行ボタンを追加しました。</dd>",
              "<dt>2026年6月</dt>",
              "<dd>登録した備蓄医薬品をCSVファイル（Bichiku.csv）に書き出すようにしました。</dd>",
              "</dl>", "</body>", "</html>"]
    return lines


def write(name, lines):
    data = "\r\n".join(lines) + "\r\n"
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data.encode("cp932"))


def main():
    write("List_Header.html", header_page("検索結果見出し", LIST_COLS, LIST_HEADS, 32))
    write("List_MainTop.html", list_main_top())
    write("List_MainBot.html", list_main_bot())
    write("Detail_Header.html", header_page("詳細表示見出し", DETAIL_COLS, DETAIL_HEADS, 40, NOWRAP_COL))
    write("Detail_Header2.html", header_page("備蓄一覧見出し", DETAIL_COLS, STOCK_HEADS, 40, NOWRAP_COL))
    write("Detail_MainTop.html", detail_main_top())
    write("Detail_MainBot.html", detail_main_bot())
    write("Blank.html", blank())
    write("Topic.html", topic())


if __name__ == "__main__":
    main()
