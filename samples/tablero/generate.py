"""Writes the Tablero sample site: three listing pages, one details page per ad
and ads.json, what a person reads on every ad.

Tablero stands for an English-language classified site that lays out its
pages in tables: the listing is a <table class="listings"> with one row per
ad, the details page a table of facts. Its rows carry what a selector has to
tell apart: a featured ad with an extra class, an advertiser's row in the
table that links to another host, a "similar ads" table on the details page
whose rows look like the listing's, links written relative, root-relative
and absolute, and a next link that is a plain <span> on the last page.

The pages and ads.json are committed; run this only after changing the ads
below:

    python3 samples/tablero/generate.py

Placeholders are filled in by the sample server: {{BASE}} is its address,
{{DATE-N:FORMAT}} the day N days before today in a QDate format with English
(C locale) names: "MMM d, yyyy" gives "Mar 16, 2011", "yyyy-MM-dd" the ISO
date.
"""

import html
import json
import os
import re
import unicodedata

HERE = os.path.dirname(os.path.abspath(__file__))
ADS_PER_PAGE = 15
PAGES = 3
FIRST_ID = 7420001
FEATURED_AT = 2  # the page's third ad row is a featured ad
PROMO_AFTER = 6  # the advertiser's row follows the page's sixth ad row

# Categories: (breadcrumb name, folder below /tablero/furniture/).
SOFAS = ("Sofas", "sofas")
TABLES = ("Tables", "tables")
CHAIRS = ("Chairs", "chairs")
BEDS = ("Beds", "beds")
DRESSERS = ("Dressers", "dressers")
SHELVES = ("Shelves", "shelves")
LAMPS = ("Lamps", "lamps")
RUGS = ("Rugs", "rugs")
DESKS = ("Desks", "desks")

# The ads, newest first, in listing order. title: the headline as HTML
# (character references allowed, no tags); desc: the description's
# paragraphs as HTML (inline markup and <br> allowed).
ADS = [
    dict(title="Gray sectional sofa with chaise", cat=SOFAS, loc="San Francisco, CA", price="$450",
         desc=["Three-piece <b>sectional</b> in light gray fabric, chaise on the left side.",
               "Cushion covers zip off and are <em>machine washable</em>.<br>No pets, no smoking.",
               "Call or text (415) 482-1937 after 5pm."]),
    dict(title="Solid oak dining table, seats 6", cat=TABLES, loc="Brooklyn, NY", price="$380",
         desc=["Oak table, 72 x 38 in, refinished last year.",
               "E-mail <a href=\"mailto:oak.table.bk@example.com\">oak.table.bk@example.com</a> with questions."]),
    dict(title="Set of 4 bentwood chairs", cat=CHAIRS, loc="Miami, FL", price="$160",
         desc=["Four bentwood chairs, dark walnut stain.", "Pick up only, near Little Havana."]),
    dict(title="Queen platform bed frame", cat=BEDS, loc="Seattle, WA", price="$120",
         desc=["Low platform frame, slats included, no box spring needed.",
               "Text 206-749-3318 &ndash; I answer fast."]),
    dict(title="Six-drawer dresser, white", cat=DRESSERS, loc="Austin, TX", price="$95",
         desc=["Six drawers that glide well, a few scuffs on top.",
               "Measures 60 x 18 x 31 in."]),
    dict(title="Industrial ladder shelf", cat=SHELVES, loc="Chicago, IL", price="$70",
         desc=["Five-tier ladder shelf of <i>pine</i> and black steel."]),
    dict(title="Brass floor lamp", cat=LAMPS, loc="Boston, MA", price="$55",
         desc=["Arched brass lamp, 3-way switch.", "Contact: lamp.boston@example.org"]),
    dict(title="Persian style rug 8 x 10", cat=RUGS, loc="Denver, CO", price="$210",
         desc=["Red and navy, low pile, professionally cleaned in May."]),
    dict(title="Standing desk &amp; monitor arm", cat=DESKS, loc="Portland, OR", price="$240",
         desc=["Electric sit-stand desk, 55 x 28 in top, with a dual monitor arm.",
               "Reach me at 503.867.2290 or <a href=\"mailto:desk.pdx@example.net\">e-mail</a>: desk.pdx@example.net"]),
    dict(title="Mid-century loveseat", cat=SOFAS, loc="Los Angeles, CA", price="$300",
         desc=["Teak frame, mustard upholstery, very sturdy."]),
    dict(title="Round glass coffee table", cat=TABLES, loc="Houston, TX", price="$45",
         desc=["Tempered glass top on a chrome base, 36 in across."]),
    dict(title="Leather office chair", cat=CHAIRS, loc="Atlanta, GA", price="$85",
         desc=["High back, adjustable arms.<br>Some wear on the left armrest."]),
    dict(title="Twin bunk bed with ladder", cat=BEDS, loc="Phoenix, AZ", price="$175",
         desc=["Solid pine bunk bed, splits into two twins.",
               "Call Maria at +1 602 738 4415 (no texts please)."]),
    dict(title="Tall chest of drawers", cat=DRESSERS, loc="Philadelphia, PA", price="$130",
         desc=["Five drawers, maple finish, 48 in high."]),
    dict(title="Corner bookcase", cat=SHELVES, loc="San Diego, CA", price="$40",
         desc=["Corner unit with four shelves, espresso color."]),
    dict(title="Pair of ceramic table lamps", cat=LAMPS, loc="Nashville, TN", price="$35",
         desc=["Two matching lamps with linen shades."]),
    dict(title="Wool runner 2.5 x 9 ft", cat=RUGS, loc="Minneapolis, MN", price="$60",
         desc=["Hand-woven runner, cream with a blue border."]),
    dict(title="Writing desk with drawer", cat=DESKS, loc="Baltimore, MD", price="$75",
         desc=["Compact writing desk, 40 x 20 in.", "Questions? writingdesk@example.com"]),
    dict(title="Velvet sleeper sofa, green", cat=SOFAS, loc="Queens, NY", price="$520",
         desc=["Pull-out sleeper with a queen mattress, emerald velvet.",
               "Delivery possible within 10 miles for a fee.",
               "Phone: 718-963-2054"]),
    dict(title="Extendable farmhouse table", cat=TABLES, loc="Charlotte, NC", price="$260",
         desc=["Extends from 60 to 84 in, two leaves included."]),
    dict(title="Counter stools (pair)", cat=CHAIRS, loc="Tampa, FL", price="$65",
         desc=["Two swivel counter stools, seat height 26 in."]),
    dict(title="King headboard, tufted", cat=BEDS, loc="Dallas, TX", price="$90",
         desc=["Tufted gray linen headboard for a king bed."]),
    dict(title="Vintage dresser with mirror", cat=DRESSERS, loc="New Orleans, LA", price="$220",
         desc=["1950s dresser, original pulls, mirror attached.",
               "Text me at (504) 827-6613 or mail <b>vintage.nola@example.com</b>."]),
    dict(title="Floating wall shelves, set of 3", cat=SHELVES, loc="Sacramento, CA", price="$25",
         desc=["Walnut veneer, hardware included."]),
    dict(title="Arc floor lamp with marble base", cat=LAMPS, loc="Las Vegas, NV", price="$80",
         desc=["Arc lamp, 80 in tall, heavy marble base."]),
    dict(title="Jute area rug 5 x 8", cat=RUGS, loc="Salt Lake City, UT", price="$50",
         desc=["Natural jute rug, gently used."]),
    dict(title="L-shaped computer desk", cat=DESKS, loc="Columbus, OH", price="$110",
         desc=["L-shaped desk with a keyboard tray.", "Already taken apart for easy pickup."]),
    dict(title="Reclining sofa, brown leather", cat=SOFAS, loc="Detroit, MI", price="$350",
         desc=["Power recliners on both ends, all motors work."]),
    dict(title="Bistro table &amp; 2 chairs", cat=TABLES, loc="Providence, RI", price="$95",
         desc=["Cast iron bistro set, fine for a balcony.",
               "Call 401-274-9036 or write to <a href=\"mailto:bistro.ri@example.org\">bistro.ri@example.org</a>."]),
    dict(title="Rocking chair, rattan", cat=CHAIRS, loc="Richmond, VA", price="$70",
         desc=["Rattan rocker with a seat cushion."]),
    dict(title="Full size daybed", cat=BEDS, loc="Kansas City, MO", price="$140",
         desc=["White metal daybed with a trundle."]),
    dict(title="Lowboy dresser, walnut", cat=DRESSERS, loc="Pittsburgh, PA", price="$190",
         desc=["Nine drawers, 66 in wide, solid walnut."]),
    dict(title="Cube storage shelf 3 x 3", cat=SHELVES, loc="Raleigh, NC", price="$30",
         desc=["Nine cubes, four fabric bins included."]),
    dict(title="Desk lamp, adjustable", cat=LAMPS, loc="Cincinnati, OH", price="$15",
         desc=["Swing-arm desk lamp, LED bulb included."]),
    dict(title="Shag rug, ivory", cat=RUGS, loc="Orlando, FL", price="$45",
         desc=["Thick shag rug, 6 x 9 ft, no stains."]),
    dict(title="Roll-top desk", cat=DESKS, loc="St. Louis, MO", price="$275",
         desc=["Oak roll-top desk, the key is included.",
               "Serious buyers only: 314-856-7720"]),
    dict(title="Chesterfield sofa", cat=SOFAS, loc="Washington, DC", price="$600",
         desc=["Oxblood leather Chesterfield, 84 in long.",
               "Viewing on weekends; e-mail chesterfield.dc@example.com to set a time."]),
    dict(title="Nesting side tables", cat=TABLES, loc="Milwaukee, WI", price="$40",
         desc=["Set of three nesting tables, black metal."]),
    dict(title="Dining chairs, set of 6", cat=CHAIRS, loc="Indianapolis, IN", price="$150",
         desc=["Six upholstered dining chairs, beige."]),
    dict(title="Loft bed with desk", cat=BEDS, loc="Albuquerque, NM", price="$200",
         desc=["Twin loft bed with a built-in desk underneath."]),
    dict(title="Armoire, cherry finish", cat=DRESSERS, loc="Louisville, KY", price="$160",
         desc=["Armoire with two doors and three drawers."]),
    dict(title="Wall-mounted wine rack", cat=SHELVES, loc="Oakland, CA", price="$20",
         desc=["Holds 12 bottles, wrought iron."]),
    dict(title="Tiffany style lamp", cat=LAMPS, loc="Hartford, CT", price="$65",
         desc=["Stained glass shade, 22 in tall.",
               "Call (860) 527-3146 &ndash; leave a message if no answer."]),
    dict(title="Round braided rug", cat=RUGS, loc="Burlington, VT", price="$35",
         desc=["Braided cotton rug, 6 ft round."]),
    dict(title="Small secretary desk", cat=DESKS, loc="Boise, ID", price="$85",
         desc=["Drop-front secretary desk, good for small spaces."]),
]

# The advertisers' rows, one per listing page: laid out like an ad's row but
# linking to the ad network's host.
PROMOS = [
    ("Sofas up to 40% off &ndash; shop the spring sale", "http://ads.example.invalid/click?c=sofa-sale&amp;p=1"),
    ("Mattresses delivered free in 48 hours", "http://ads.example.invalid/click?c=mattress&amp;p=2"),
    ("Moving? Get a free quote from local movers", "http://ads.example.invalid/click?c=movers&amp;p=3"),
]

SITE_PHONE = "(212) 649-8300"
SITE_EMAIL = "support@tablero.example"


def days_ago(index):
    """Four ads of today, four of yesterday, the rest spread over 2 to 20 days."""
    if index < 4:
        return 0
    if index < 8:
        return 1
    return 2 + round((index - 8) * 18 / (len(ADS) - 9))


def slug(title):
    text = html.unescape(title).lower().replace("&", "and")
    text = unicodedata.normalize("NFKD", text).encode("ascii", "ignore").decode()
    return re.sub(r"[^a-z0-9]+", "-", text).strip("-")


# Elements whose edges part words as a blank does (the rest are inline).
BLOCK_TAGS = {"p", "br", "div", "li", "ul", "ol", "table", "tr", "td", "th", "h1", "h2", "h3"}


def readable(markup):
    """Text as a person reads it: tags gone, blocks and line breaks parting
    words, character references decoded, blanks collapsed."""
    text = re.sub(r"</?([a-zA-Z0-9]+)[^>]*>",
                  lambda m: " " if m.group(1).lower() in BLOCK_TAGS else "", markup)
    text = html.unescape(text).replace("\u00a0", " ")
    return " ".join(text.split())


# Contacts as written in the descriptions, for the truth file.
PHONE = re.compile(r"(?:\+1[ .-]?)?\(?([2-9]\d\d)\)?[ .-]?([2-9]\d\d)[ .-]?(\d{4})")
EMAIL = re.compile(r"[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\.[A-Za-z]{2,}")


def once(items):
    out = []
    for item in items:
        if item not in out:
            out.append(item)
    return out


for i, ad in enumerate(ADS):
    ad["id"] = FIRST_ID + i
    ad["days"] = days_ago(i)
    ad["name"] = "%s-%d.html" % (slug(ad["title"]), ad["id"])
    ad["file"] = "ad/" + ad["name"]
    ad["path"] = "/tablero/" + ad["file"]
    ad["page"] = i // ADS_PER_PAGE + 1
    ad["featured"] = i % ADS_PER_PAGE == FEATURED_AT
    ad["headline"] = readable(ad["title"])
    ad["description"] = readable("\n".join("<p>%s</p>" % p for p in ad["desc"]))
    ad["phones"] = once("+1" + "".join(m.groups()) for m in PHONE.finditer(ad["description"]))
    ad["emails"] = once(EMAIL.findall(ad["description"]))

# A pixel stands in for the thumbnails the sample site does not have.
PIXEL = "data:image/gif;base64,R0lGODlhAQABAAAAACH5BAEKAAEALAAAAAABAAEAAAICTAEAOw=="

HEAD = """<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>{title}</title>
<link rel="stylesheet" href="/tablero/static/tablero.css">
{extra}</head>
<body class="{body_class}">
<header class="site-header">
<a class="logo" href="/tablero/">Tablero</a>
<nav class="main-nav">
<a class="main-nav-link" href="/tablero/furniture/">Furniture</a>
<a class="main-nav-link" href="/tablero/electronics/">Electronics</a>
<a class="main-nav-link" href="{{{{BASE}}}}/tablero/post">Post an ad</a>
<a class="main-nav-link" href="/tablero/account/login">Sign in</a>
</nav>
</header>
"""

FOOTER = """<footer class="site-footer">
<p class="footer-links">
<a href="/tablero/help">Help</a> |
<a href="/tablero/terms">Terms of use</a> |
<a href="/tablero/privacy">Privacy</a> |
<a href="http://blog.example.invalid/tablero">Blog</a>
</p>
<p class="footer-contact">Customer care: {phone} &middot; <a href="mailto:{email}">{email}</a></p>
<p class="footer-copy">&copy; Tablero Classifieds</p>
</footer>
<script>
window.tablero = window.tablero || {{ consent: false, page: document.body.className }};
</script>
</body>
</html>
""".format(phone=SITE_PHONE, email=SITE_EMAIL)


def write(rel, text):
    path = os.path.join(HERE, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8", newline="\n") as out:
        out.write(text)


def listing_href(ad, row, from_folder):
    """The ad's address as a listing or similar-ads row writes it: root-
    relative, relative to the page's folder (from_folder leads from there to
    the details pages' folder) or absolute, by turns."""
    if row % 3 == 0:
        return ad["path"]
    if row % 3 == 1:
        return from_folder + ad["name"]
    return "{{BASE}}" + ad["path"]


def ad_row(ad, row, from_folder, featured=False):
    href = listing_href(ad, row, from_folder)
    cls = "listing-row listing-row--featured" if featured else "listing-row"
    badge = ' <span class="badge">Featured</span>' if featured else ""
    return f"""<tr class="{cls}" data-ad-id="{ad['id']}">
<td class="listing-thumb"><a href="{href}" tabindex="-1"><img src="{PIXEL}" alt="" width="80" height="60"></a></td>
<td class="listing-title"><a class="listing-link" href="{href}">{ad['title']}</a>{badge}<br><span class="listing-cat">{ad['cat'][0]}</span></td>
<td class="listing-location">{ad['loc']}</td>
<td class="listing-price">{ad['price']}</td>
<td class="listing-date"><time datetime="{{{{DATE-{ad['days']}:yyyy-MM-dd}}}}">{{{{DATE-{ad['days']}:MMM d}}}}</time></td>
</tr>
"""


def promo_row(page):
    text, href = PROMOS[page - 1]
    return f"""<tr class="promo-row">
<td class="listing-thumb"><span class="promo-label">Ad</span></td>
<td class="listing-title"><a class="listing-link" href="{href}" rel="sponsored nofollow">{text}</a><br><span class="listing-cat">Sponsored</span></td>
<td class="listing-location">Nationwide</td>
<td class="listing-price">&nbsp;</td>
<td class="listing-date">&nbsp;</td>
</tr>
"""


def page_href(n):
    return "/tablero/furniture/" if n == 1 else "?page=%d" % n


def pagination(page):
    items = []
    if page > 1:
        items.append('<a class="page-prev" rel="prev" href="%s">‹ Prev</a>' % page_href(page - 1))
    else:
        items.append('<span class="page-prev page-disabled">‹ Prev</span>')
    for n in range(1, PAGES + 1):
        if n == page:
            items.append('<span class="page-num page-current" aria-current="page">%d</span>' % n)
        else:
            items.append('<a class="page-num" href="%s">%d</a>' % (page_href(n), n))
    if page < PAGES:
        items.append('<a class="page-next" rel="next" href="?page=%d">Next ›</a>' % (page + 1))
    else:
        items.append('<span class="page-next page-disabled" aria-disabled="true">Next ›</span>')
    return '<div class="pager">\n' + "\n".join(items) + "\n</div>\n"


def listing_page(page):
    ads = [ad for ad in ADS if ad["page"] == page]
    first = (page - 1) * ADS_PER_PAGE
    out = HEAD.format(title="Furniture for sale &ndash; page %d &ndash; Tablero" % page, extra="",
                      body_class="listing-page")
    out += f"""<main class="results">
<p class="crumbs-line"><a href="/tablero/">Home</a> › Furniture</p>
<h1 class="results-title">Furniture for sale</h1>
<p class="results-count">Showing {first + 1}&ndash;{first + len(ads)} of {len(ADS)} ads</p>
<p class="sort-links">Sort by: <a href="?sort=date">newest</a> | <a href="/tablero/furniture/?sort=price">price</a></p>
<table class="listings">
<thead>
<tr class="header-row"><th class="col-thumb">Photo</th><th class="col-title">Item</th><th class="col-location">Location</th><th class="col-price">Price</th><th class="col-date">Posted</th></tr>
</thead>
<tbody>
"""
    for row, ad in enumerate(ads):
        out += ad_row(ad, row, "../ad/", ad["featured"])
        if row + 1 == PROMO_AFTER:
            out += promo_row(page)
    out += "</tbody>\n</table>\n" + pagination(page) + "</main>\n" + FOOTER
    return out


def details_page(ad):
    name, folder = ad["cat"]
    i = ADS.index(ad)
    similar = [ADS[(i + k) % len(ADS)] for k in range(1, 5)]
    rows = "".join(ad_row(other, row + 1, "", False) for row, other in enumerate(similar))
    paragraphs = "".join("<p>%s</p>\n" % p for p in ad["desc"])
    extra = '<link rel="canonical" href="{{BASE}}%s">\n' % ad["path"]
    out = HEAD.format(title="%s &ndash; Tablero" % ad["title"], extra=extra, body_class="ad-page")
    out += f"""<main class="ad-main" data-ad-id="{ad['id']}">
<nav class="crumbs" aria-label="Breadcrumb"><a href="/tablero/">Home</a> › <a class="crumb" href="/tablero/furniture/">Furniture</a> › <a class="crumb" href="/tablero/furniture/{folder}/">{name}</a></nav>
<h1 class="ad-headline">{ad['title']}</h1>
<p class="ad-price">{ad['price']}</p>
<table class="ad-facts">
<tbody>
<tr><th>Location</th><td class="fact-location">{ad['loc']}</td></tr>
<tr><th>Posted</th><td class="fact-posted"><time datetime="{{{{DATE-{ad['days']}:yyyy-MM-dd}}}}">{{{{DATE-{ad['days']}:MMM d, yyyy}}}}</time></td></tr>
<tr><th>Condition</th><td class="fact-condition">Used</td></tr>
<tr><th>Ad number</th><td class="fact-id">{ad['id']}</td></tr>
</tbody>
</table>
<h2 class="ad-body-title">Description</h2>
<div class="ad-body">
{paragraphs}</div>
<aside class="seller-box">
<h2 class="seller-title">Seller</h2>
<p class="seller-name">Private seller</p>
<p class="seller-since">Member since 2019</p>
<a class="seller-reply" href="/tablero/reply/{ad['id']}">Reply to this ad</a>
</aside>
<section class="similar-ads">
<h2 class="similar-title">Similar ads</h2>
<table class="similar">
<tbody>
{rows}</tbody>
</table>
</section>
</main>
"""
    return out + FOOTER


def home_page():
    out = HEAD.format(title="Tablero &ndash; classifieds", extra="", body_class="home-page")
    out += """<main class="home">
<h1>Buy and sell near you</h1>
<table class="categories">
<tbody>
<tr><td><a href="/tablero/furniture/">Furniture</a></td><td><a href="/tablero/electronics/">Electronics</a></td></tr>
</tbody>
</table>
</main>
""" + FOOTER
    return out


CSS = """/* Tablero sample site: a classified site laid out in tables. */
body { margin: 0; font-family: Georgia, serif; color: #222; background: #fafaf7; }
.site-header { display: flex; gap: 2em; align-items: center; padding: .6em 1.5em; background: #243b55; }
.site-header a { color: #fff; text-decoration: none; }
.logo { font-size: 1.4em; font-weight: 700; }
.main-nav { display: flex; gap: 1em; }
main { max-width: 62em; margin: 0 auto; padding: 1em 1.5em; }
table.listings, table.similar { width: 100%; border-collapse: collapse; background: #fff; }
table.listings th { text-align: left; background: #e8ecf1; padding: .4em; }
tr.listing-row td, tr.promo-row td { padding: .4em; border-bottom: 1px solid #ddd; vertical-align: top; }
tr.listing-row--featured { background: #fff6d5; }
tr.promo-row { background: #f0f0f0; font-size: .9em; }
.badge, .promo-label { font-size: .75em; color: #8a6d00; }
.listing-cat { font-size: .8em; color: #666; }
.listing-price { font-weight: 700; white-space: nowrap; }
.pager { display: flex; gap: .6em; margin: 1em 0; }
.page-disabled { color: #aaa; }
.page-current { font-weight: 700; }
table.ad-facts th { text-align: left; padding-right: 1em; }
.seller-box { margin: 1em 0; padding: .8em; background: #eef2f6; }
.site-footer { margin-top: 2em; padding: 1em 1.5em; background: #e8ecf1; font-size: .9em; }
"""


def truth():
    return {
        "site": "Tablero",
        "listing": ["/tablero/furniture/", "/tablero/furniture/?page=2", "/tablero/furniture/?page=3"],
        "ads": [
            {
                "url": ad["path"],
                "page": ad["page"],
                "featured": ad["featured"],
                "headline": ad["headline"],
                "description": ad["description"],
                "location": ad["loc"],
                "category": "Furniture > " + ad["cat"][0],
                "days": ad["days"],
                "price": ad["price"],
                "phones": ad["phones"],
                "emails": ad["emails"],
            }
            for ad in ADS
        ],
    }


def main():
    assert len(ADS) == ADS_PER_PAGE * PAGES
    write("index.html", home_page())
    write("static/tablero.css", CSS)
    for page in range(1, PAGES + 1):
        write("furniture/index.html" if page == 1 else "furniture/index-page%d.html" % page, listing_page(page))
    for ad in ADS:
        write(ad["file"], details_page(ad))
    write("ads.json", json.dumps(truth(), ensure_ascii=False, indent=1) + "\n")


if __name__ == "__main__":
    main()
