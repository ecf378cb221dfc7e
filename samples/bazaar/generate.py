"""Writes the Bazaar sample site: three listing pages and one details page per ad.

Bazaar stands for a classified site of today: HTML5, class names, relative
links, ?page=N pagination, a sponsored entry inside the list, <time> elements
with German words, JSON-LD, lazy images and <style> blocks in the body.

The pages are committed; run this only after changing the ads below:

    python3 samples/bazaar/generate.py

Placeholders are filled in by the sample server: {{BASE}} is its address,
{{DATE-N:de}} the day N days before today as "Heute", "Gestern" or
dd.MM.yyyy, {{DATE-N:yyyy-MM-dd}} the same day as an ISO date.
"""

import html
import json
import os
import re
import unicodedata

HERE = os.path.dirname(os.path.abspath(__file__))
ADS_PER_PAGE = 21
FIRST_ID = 58310001

# Categories: (breadcrumb name, path below /bazaar/moebel/).
SOFAS = ("Sofas", "sofas")
TABLES = ("Tische", "tische")
CHAIRS = ("Stühle", "stuehle")
CUPBOARDS = ("Schränke", "schraenke")
BEDS = ("Betten", "betten")
SHELVES = ("Regale", "regale")
LAMPS = ("Lampen", "lampen")
RUGS = ("Teppiche", "teppiche")

# The ads, newest first. title: the headline as HTML (inline markup and
# character references allowed); desc: the description's paragraphs as HTML;
# style: a <style> block the seller's template put into the description.
ADS = [
    dict(title="Sofa <b>drei Sitze</b> &amp; Hocker", cat=SOFAS, loc="10115 Berlin - Mitte", price="120 € VB",
         style=".ad-description__text b { color: #a33; }",
         desc=["Gut erhaltenes Sofa mit <b>drei Sitzen</b> und passendem Hocker.",
               "Bezug: grauer Stoff, waschbar.<br>Maße: 210 × 90 cm<br>Nur Abholung.",
               "Anrufe bitte unter +49 30 1234567 ab 18 Uhr."]),
    dict(title="Esstisch Eiche massiv", cat=TABLES, loc="80331 München - Altstadt", price="350 €",
         desc=["Esstisch aus massiver Eiche, 180 × 90 cm, geölt.",
               "Fragen gern per E-Mail an anna.k@example.de."]),
    dict(title="4 Stühle im Set", cat=CHAIRS, loc="50667 Köln - Innenstadt", price="80 €",
         desc=["Vier Stühle mit Stoffbezug, stapelbar."]),
    dict(title="Kleiderschrank weiß, 3-türig", cat=CUPBOARDS, loc="20095 Hamburg - Altstadt", price="150 € VB",
         desc=["Kleiderschrank mit Spiegeltür.", "Abbau durch den Käufer."]),
    dict(title="Boxspringbett 180 × 200", cat=BEDS, loc="04109 Leipzig - Zentrum", price="400 €",
         desc=["Boxspringbett mit Topper, 2 Jahre alt.",
               "Erreichbar unter 030 / 987 65 43 oder mail: bett.leipzig@example.com"]),
    dict(title="Bücherregal „Billy“ weiß", cat=SHELVES, loc="60311 Frankfurt am Main - Innenstadt", price="25 €",
         desc=["Regal 80 × 202 cm, leichte Gebrauchsspuren."]),
    dict(title="Stehlampe Messing", cat=LAMPS, loc="70173 Stuttgart - Mitte", price="45 €",
         desc=["Stehlampe aus Messing, 160 cm, mit Dimmer."]),
    dict(title="Teppich 2 × 3 m, rot", cat=RUGS, loc="01067 Dresden - Altstadt", price="60 €",
         desc=["Kurzflor, aus Nichtraucherhaushalt."]),
    dict(title="Ecksofa mit Schlaffunktion", cat=SOFAS, loc="28195 Bremen - Mitte", price="290 €",
         desc=["Ecksofa, Bettkasten, Schlaffläche 140 × 200 cm."]),
    dict(title="Couchtisch Glas", cat=TABLES, loc="30159 Hannover - Mitte", price="35 €",
         desc=["Couchtisch mit Glasplatte, 100 × 60 cm."]),
    dict(title="Bürostuhl ergonomisch", cat=CHAIRS, loc="90402 Nürnberg - Altstadt", price="70 €",
         desc=["Bürostuhl mit Lordosenstütze.<br>Höhe verstellbar."]),
    dict(title="Sideboard Nussbaum", cat=CUPBOARDS, loc="44135 Dortmund - Mitte", price="120 €",
         desc=["Sideboard, 160 cm breit, zwei Schubladen."]),
    dict(title="Hochbett für Kinder", cat=BEDS, loc="45127 Essen - Stadtkern", price="90 €",
         desc=["Hochbett aus Kiefer mit Leiter."]),
    dict(title="Wandregal Industrial", cat=SHELVES, loc="40213 Düsseldorf - Altstadt", price="40 €",
         desc=["Wandregal aus Metall und Holz."]),
    dict(title="Deckenlampe, 5-flammig", cat=LAMPS, loc="53111 Bonn - Zentrum", price="30 €",
         desc=["Deckenlampe, Leuchtmittel inklusive."]),
    dict(title="Läufer 80 × 250 cm", cat=RUGS, loc="48143 Münster - Zentrum", price="20 €",
         desc=["Läufer in Beige, gereinigt."]),
    dict(title="Sessel mit Fußhocker", cat=SOFAS, loc="24103 Kiel - Altstadt", price="110 €",
         desc=["Ledersessel mit Hocker, cognacfarben.",
               "Tel. 0171 2345678 (auch WhatsApp)"]),
    dict(title="Schreibtisch höhenverstellbar", cat=TABLES, loc="18055 Rostock - Stadtmitte", price="180 €",
         desc=["Elektrisch höhenverstellbar, 140 × 70 cm."]),
    dict(title="Barhocker (2 Stück)", cat=CHAIRS, loc="99084 Erfurt - Altstadt", price="50 €",
         desc=["Zwei Barhocker, Sitzhöhe 75 cm."]),
    dict(title="Vitrine mit Beleuchtung", cat=CUPBOARDS, loc="39104 Magdeburg - Altstadt", price="95 €",
         desc=["Glasvitrine, LED-Beleuchtung."]),
    dict(title="Einzelbett 90 × 200", cat=BEDS, loc="14467 Potsdam - Innenstadt", price="60 €",
         desc=["Einzelbett mit Lattenrost, ohne Matratze."]),
    dict(title="Raumteiler-Regal", cat=SHELVES, loc="66111 Saarbrücken - Mitte", price="55 €",
         desc=["Regal mit 8 Fächern, als Raumteiler nutzbar."]),
    dict(title="Tischlampe Retro", cat=LAMPS, loc="55116 Mainz - Altstadt", price="15 €",
         desc=["Tischlampe im Stil der 70er."]),
    dict(title="Berberteppich", cat=RUGS, loc="65183 Wiesbaden - Mitte", price="130 €",
         desc=["Handgeknüpft, 170 × 240 cm."]),
    dict(title="Schlafsofa Samt grün", cat=SOFAS, loc="19053 Schwerin - Altstadt", price="220 €",
         desc=["Schlafsofa aus grünem Samt.",
               "Kontakt: sofa.gruen@example.org oder 0385 / 55 66 77"]),
    dict(title="Gartentisch Teak", cat=TABLES, loc="06108 Halle (Saale) - Altstadt", price="140 €",
         desc=["Gartentisch aus Teakholz, ausziehbar."]),
    dict(title="Klappstühle, 6 Stück", cat=CHAIRS, loc="09111 Chemnitz - Zentrum", price="36 €",
         desc=["Sechs Klappstühle aus Holz."]),
    dict(title="Schuhschrank", cat=CUPBOARDS, loc="07743 Jena - Zentrum", price="25 €",
         desc=["Schuhschrank mit zwei Klappen."]),
    dict(title="Wasserbett 160 × 200", cat=BEDS, loc="86150 Augsburg - Innenstadt", price="150 €",
         desc=["Wasserbett, softside, Heizung funktioniert."]),
    dict(title="Eckregal Bambus", cat=SHELVES, loc="93047 Regensburg - Altstadt", price="18 €",
         desc=["Eckregal mit 5 Böden."]),
    dict(title="Bogenlampe", cat=LAMPS, loc="97070 Würzburg - Altstadt", price="65 €",
         desc=["Bogenlampe mit Marmorfuß."]),
    dict(title="Kinderteppich Straßen", cat=RUGS, loc="76133 Karlsruhe - Innenstadt", price="12 €",
         desc=["Spielteppich mit Straßenmotiv."]),
    dict(title="Zweisitzer Leder", cat=SOFAS, loc="68159 Mannheim - Innenstadt", price="160 €",
         desc=["Zweisitzer, schwarzes Leder."]),
    dict(title="Beistelltisch rund", cat=TABLES, loc="69117 Heidelberg - Altstadt", price="22 €",
         desc=["Beistelltisch, Durchmesser 45 cm."]),
    dict(title="Schaukelstuhl", cat=CHAIRS, loc="79098 Freiburg - Altstadt", price="75 €",
         desc=["Schaukelstuhl aus Rattan.", "Bei Interesse: schaukel@example.net"]),
    dict(title="Kommode 6 Schubladen", cat=CUPBOARDS, loc="89073 Ulm - Mitte", price="85 €",
         desc=["Kommode, weiß lackiert."]),
    dict(title="Etagenbett", cat=BEDS, loc="34117 Kassel - Mitte", price="120 €",
         desc=["Etagenbett, teilbar in zwei Einzelbetten."]),
    dict(title="Standregal Metall", cat=SHELVES, loc="33602 Bielefeld - Mitte", price="20 €",
         desc=["Schwerlastregal, 5 Böden."]),
    dict(title="Hängelampe Glas", cat=LAMPS, loc="49074 Osnabrück - Innenstadt", price="28 €",
         desc=["Hängelampe mit Glasschirm."]),
    dict(title="Shaggy Teppich grau", cat=RUGS, loc="26122 Oldenburg - Innenstadt", price="35 €",
         desc=["Hochflor, 160 × 230 cm."]),
    dict(title="Big Sofa", cat=SOFAS, loc="38100 Braunschweig - Innenstadt", price="250 €",
         desc=["Big Sofa mit Kissen, 2,50 m breit."]),
    dict(title="Klapptisch Camping", cat=TABLES, loc="37073 Göttingen - Innenstadt", price="15 €",
         desc=["Leichter Klapptisch aus Aluminium."]),
    dict(title="Polsterstuhl Vintage", cat=CHAIRS, loc="23552 Lübeck - Innenstadt", price="40 €",
         desc=["Polsterstuhl aus den 60ern, neu bezogen."]),
    dict(title="Apothekerschrank", cat=CUPBOARDS, loc="31134 Hildesheim - Mitte", price="180 €",
         desc=["Apothekerschrank mit 24 Schubladen.",
               "Telefon: 05121 / 12 34 56, E-Mail: apotheker@example.de"]),
    dict(title="Futonbett", cat=BEDS, loc="52062 Aachen - Mitte", price="110 €",
         desc=["Futonbett 140 × 200 inklusive Futon."]),
    dict(title="Leiterregal", cat=SHELVES, loc="42103 Wuppertal - Elberfeld", price="30 €",
         desc=["Leiterregal aus Holz."]),
    dict(title="Nachttischlampen (Paar)", cat=LAMPS, loc="47051 Duisburg - Altstadt", price="20 €",
         desc=["Zwei Nachttischlampen, Stoffschirm."]),
    dict(title="Perserteppich", cat=RUGS, loc="45879 Gelsenkirchen - Altstadt", price="300 €",
         desc=["Echter Perser, 200 × 300 cm."]),
    dict(title="Récamière", cat=SOFAS, loc="46045 Oberhausen - Alt-Oberhausen", price="95 €",
         desc=["Récamière mit Samtbezug."]),
    dict(title="Werkbank", cat=TABLES, loc="58095 Hagen - Mitte", price="60 €",
         desc=["Werkbank mit Schraubstock."]),
    dict(title="Hocker, 3 Stück", cat=CHAIRS, loc="57072 Siegen - Zentrum", price="15 €",
         desc=["Drei Holzhocker."]),
    dict(title="Bauernschrank", cat=CUPBOARDS, loc="54290 Trier - Mitte", price="220 €",
         desc=["Bauernschrank, bemalt, um 1900."]),
    dict(title="Gästebett klappbar", cat=BEDS, loc="56068 Koblenz - Altstadt", price="35 €",
         desc=["Klappbett mit Matratze."]),
    dict(title="Weinregal", cat=SHELVES, loc="67059 Ludwigshafen - Mitte", price="25 €",
         desc=["Weinregal für 40 Flaschen."]),
    dict(title="Schreibtischlampe LED", cat=LAMPS, loc="64283 Darmstadt - Mitte", price="18 €",
         desc=["Mit USB-Anschluss."]),
    dict(title="Badteppich Set", cat=RUGS, loc="63065 Offenbach - Innenstadt", price="10 €",
         desc=["Dreiteilig, neu."]),
    dict(title="Chaiselongue", cat=SOFAS, loc="35390 Gießen - Innenstadt", price="130 €",
         desc=["Chaiselongue, beige."]),
    dict(title="Esstisch ausziehbar", cat=TABLES, loc="36037 Fulda - Innenstadt", price="90 €",
         desc=["Ausziehbar von 140 auf 200 cm."]),
    dict(title="Freischwinger (4 Stück)", cat=CHAIRS, loc="95444 Bayreuth - Innenstadt", price="100 €",
         desc=["Vier Freischwinger, Leder."]),
    dict(title="Garderobenschrank", cat=CUPBOARDS, loc="96047 Bamberg - Innenstadt", price="45 €",
         desc=["Mit Spiegel und Hutablage."]),
    dict(title="Tagesbett", cat=BEDS, loc="94032 Passau - Altstadt", price="70 €",
         desc=["Tagesbett aus Metall, weiß."]),
    dict(title="Hängeregal", cat=SHELVES, loc="84028 Landshut - Altstadt", price="12 €",
         desc=["Kleines Hängeregal."]),
    dict(title="Salzlampe", cat=LAMPS, loc="83022 Rosenheim - Innenstadt", price="8 €",
         desc=["Salzkristalllampe, 3 kg.", "Mail an salz@example.de, Tel. +49 8031 123456"]),
]

# Sponsored entries, one per listing page: they look like ads but link to
# the advertiser.
SPONSORED = [
    ("Möbelhaus Lindner: Sofas bis −30 %", "/bazaar/partner/lindner"),
    ("Küchen nach Maß – jetzt planen", "/bazaar/partner/kuechenwelt"),
    ("Matratzen im Test: Sieger 2026", "/bazaar/partner/schlafgut"),
]
SPONSORED_AFTER = 6  # the sponsored entry follows the page's sixth ad


def days_ago(index):
    """Four ads of today, four of yesterday, the rest spread over 2 to 40 days."""
    if index < 4:
        return 0
    if index < 8:
        return 1
    return 2 + round((index - 8) * 38 / (len(ADS) - 9))


def slug(title):
    text = re.sub(r"<[^>]*>", "", html.unescape(title)).lower()
    for a, b in (("ä", "ae"), ("ö", "oe"), ("ü", "ue"), ("ß", "ss"), ("×", "x")):
        text = text.replace(a, b)
    text = unicodedata.normalize("NFKD", text).encode("ascii", "ignore").decode()
    return re.sub(r"[^a-z0-9]+", "-", text).strip("-")


def plain(markup):
    """The headline as a person reads it."""
    return html.unescape(re.sub(r"<[^>]*>", "", markup))


for i, ad in enumerate(ADS):
    ad["id"] = FIRST_ID + i
    ad["days"] = days_ago(i)
    ad["path"] = "anzeige/%s-%d" % (slug(ad["title"]), ad["id"])

HEAD = """<!DOCTYPE html>
<html lang="de">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>{title}</title>
<link rel="stylesheet" href="/bazaar/static/bazaar.css">
{extra}</head>
<body class="page {body_class}">
<header class="site-header">
<a class="site-header__logo" href="/bazaar/">Bazaar</a>
<nav class="site-nav" aria-label="Hauptmenü">
<ul class="site-nav__list">
<li class="site-nav__item"><a class="site-nav__link" href="/bazaar/moebel/">Möbel</a></li>
<li class="site-nav__item"><a class="site-nav__link" href="/bazaar/garten/">Garten</a></li>
<li class="site-nav__item"><a class="site-nav__link" href="/bazaar/anzeige-aufgeben">Anzeige aufgeben</a></li>
<li class="site-nav__item"><a class="site-nav__link" href="/bazaar/login">Einloggen</a></li>
</ul>
</nav>
</header>
"""

FOOTER = """<footer class="site-footer">
<ul class="site-footer__links">
<li><a href="/bazaar/impressum">Impressum</a></li>
<li><a href="/bazaar/datenschutz">Datenschutz</a></li>
<li><a href="/bazaar/agb">AGB</a></li>
<li><a href="/bazaar/hilfe">Hilfe</a></li>
</ul>
<p class="site-footer__contact">Kundenservice: service@bazaar.example, Hotline 0800 / 555 12 34</p>
<p class="site-footer__copy">© Bazaar Kleinanzeigen</p>
</footer>
<script>
window.bazaarConsent = window.bazaarConsent || { analytics: false };
</script>
</body>
</html>
"""

# A transparent pixel stands in until a lazy image comes into view.
PIXEL = "data:image/gif;base64,R0lGODlhAQABAAAAACH5BAEKAAEALAAAAAABAAEAAAICTAEAOw=="


def write(rel, text):
    path = os.path.join(HERE, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8", newline="\n") as out:
        out.write(text)


def date_element(cls, days):
    return '<time class="%s" datetime="{{DATE-%d:yyyy-MM-dd}}">{{DATE-%d:de}}</time>' % (cls, days, days)


def ad_link(ad, index_on_page):
    # Half the links climb out of the listing folder, half start at the root.
    if index_on_page % 2 == 0:
        return "../" + ad["path"]
    return "/bazaar/" + ad["path"]


def listing_item(ad, index_on_page):
    href = ad_link(ad, index_on_page)
    return f"""<li class="ad-item" data-ad-id="{ad['id']}">
<article class="ad-card">
<a class="ad-card__image-link" href="{href}" tabindex="-1"><img class="ad-card__image" src="{PIXEL}" data-src="/bazaar/img/{ad['id']}.jpg" loading="lazy" alt="{html.escape(plain(ad['title']))}" width="160" height="120"></a>
<div class="ad-card__body">
<h2 class="ad-card__title"><a class="ad-card__link" href="{href}">{ad['title']}</a></h2>
<p class="ad-card__location">{ad['loc']}</p>
<p class="ad-card__price">{ad['price']}</p>
{date_element('ad-card__date', ad['days'])}
</div>
</article>
</li>
"""


def sponsored_item(page):
    text, href = SPONSORED[page]
    return f"""<li class="ad-item ad-item--sponsored">
<article class="ad-card ad-card--sponsored">
<span class="ad-card__badge">Anzeige</span>
<div class="ad-card__body">
<h2 class="ad-card__title"><a class="ad-card__link" href="{href}" rel="sponsored">{text}</a></h2>
<p class="ad-card__location">Bundesweit</p>
</div>
</article>
</li>
"""


def pagination(page, pages):
    items = []
    if page > 1:
        prev = "./" if page == 2 else "?page=%d" % (page - 1)
        items.append('<a class="pagination__prev" href="%s" rel="prev">Zurück</a>' % prev)
    for n in range(1, pages + 1):
        if n == page:
            items.append('<span class="pagination__page pagination__page--current" aria-current="page">%d</span>' % n)
        else:
            items.append('<a class="pagination__page" href="%s">%d</a>' % ("./" if n == 1 else "?page=%d" % n, n))
    if page < pages:
        items.append('<a class="pagination__next" href="?page=%d" rel="next">Weiter</a>' % (page + 1))
    else:
        items.append('<span class="pagination__next pagination__next--disabled" aria-disabled="true">Weiter</span>')
    return '<nav class="pagination" aria-label="Seiten">\n' + "\n".join(items) + "\n</nav>\n"


def listing_page(page, ads):
    pages = (len(ADS) + ADS_PER_PAGE - 1) // ADS_PER_PAGE
    first = (page - 1) * ADS_PER_PAGE
    jsonld = {
        "@context": "https://schema.org",
        "@type": "ItemList",
        "name": "Möbel",
        "numberOfItems": len(ADS),
        "itemListElement": [
            {"@type": "ListItem", "position": first + i + 1, "url": "{{BASE}}/bazaar/" + ad["path"]}
            for i, ad in enumerate(ads)
        ],
    }
    extra = '<script type="application/ld+json">%s</script>\n' % json.dumps(jsonld, ensure_ascii=False)
    out = HEAD.format(title="Möbel gebraucht kaufen – Seite %d – Bazaar" % page, extra=extra,
                      body_class="page--listing")
    out += f"""<main class="search" id="main">
<nav class="breadcrumb" aria-label="Sie sind hier">
<ol class="breadcrumb__list">
<li class="breadcrumb__item"><a class="breadcrumb__link" href="/bazaar/">Home</a></li>
<li class="breadcrumb__item"><a class="breadcrumb__link" href="/bazaar/moebel/">Möbel</a></li>
</ol>
</nav>
<h1 class="search__title">Möbel <span class="search__count">{first + 1} – {first + len(ads)} von {len(ADS)} Anzeigen</span></h1>
<aside class="search__filters">
<a class="filter" href="/bazaar/moebel/sofas/">Sofas</a>
<a class="filter" href="/bazaar/moebel/tische/">Tische</a>
<a class="filter" href="/bazaar/moebel/?sort=price">Preis aufsteigend</a>
</aside>
<ul class="ad-list">
"""
    for i, ad in enumerate(ads):
        out += listing_item(ad, i)
        if i + 1 == SPONSORED_AFTER:
            out += sponsored_item(page - 1)
    out += "</ul>\n" + pagination(page, pages) + "</main>\n" + FOOTER
    return out


def details_page(ad):
    name, folder = ad["cat"]
    headline = plain(ad["title"])
    jsonld = {
        "@context": "https://schema.org",
        "@type": "Product",
        "name": headline,
        "sku": str(ad["id"]),
        "url": "{{BASE}}/bazaar/" + ad["path"],
        "offers": {"@type": "Offer", "priceCurrency": "EUR",
                   "price": re.sub(r"[^0-9]", "", ad["price"]),
                   "availability": "https://schema.org/InStock"},
        "datePosted": "{{DATE-%d:yyyy-MM-dd}}" % ad["days"],
    }
    extra = ('<link rel="canonical" href="{{BASE}}/bazaar/%s">\n'
             '<script type="application/ld+json">%s</script>\n') % (ad["path"], json.dumps(jsonld, ensure_ascii=False))
    out = HEAD.format(title="%s – Bazaar" % html.escape(headline, quote=False), extra=extra,
                      body_class="page--details")
    style = "<style>%s</style>\n" % ad["style"] if "style" in ad else ""
    paragraphs = "".join("<p>%s</p>\n" % p for p in ad["desc"])
    out += f"""<main class="ad-details" id="main">
<nav class="breadcrumb" aria-label="Sie sind hier">
<ol class="breadcrumb__list">
<li class="breadcrumb__item"><a class="breadcrumb__link" href="/bazaar/">Home</a></li>
<li class="breadcrumb__item"><a class="breadcrumb__link" href="/bazaar/moebel/">Möbel</a></li>
<li class="breadcrumb__item"><a class="breadcrumb__link" href="/bazaar/moebel/{folder}/">{name}</a></li>
</ol>
</nav>
<article class="ad-details__main" data-ad-id="{ad['id']}">
<h1 class="ad-title">{ad['title']}</h1>
<div class="ad-details__meta">
<span class="ad-details__price">{ad['price']}</span>
<span class="ad-details__location"><svg class="icon" aria-hidden="true" width="12" height="12"><use href="/bazaar/static/icons.svg#pin"></use></svg> {ad['loc']}</span>
{date_element('ad-details__date', ad['days'])}
<span class="ad-details__id">Anzeigen-ID: {ad['id']}</span>
</div>
<div class="ad-gallery">
<img class="ad-gallery__image" src="{PIXEL}" data-src="/bazaar/img/{ad['id']}-1.jpg" loading="lazy" alt="{html.escape(headline)}" width="640" height="480">
</div>
<section class="ad-description">
<h2 class="ad-description__heading">Beschreibung</h2>
<div class="ad-description__text" itemprop="description">
{style}{paragraphs}</div>
</section>
<dl class="ad-details__attributes">
<dt>Zustand</dt><dd>Gebraucht</dd>
<dt>Versand</dt><dd>Nur Abholung</dd>
</dl>
</article>
<aside class="seller-box">
<h2 class="seller-box__title">Anbieter</h2>
<p class="seller-box__name">Privater Anbieter</p>
<p class="seller-box__since">Aktiv seit 03.02.2019</p>
<a class="seller-box__more" href="/bazaar/nutzer/{ad['id'] % 977}">Weitere Anzeigen dieses Anbieters</a>
</aside>
<form class="reply-form" action="/bazaar/nachricht" method="post">
<h2 class="reply-form__title">Nachricht schreiben</h2>
<label class="reply-form__label" for="reply-text">Ihre Nachricht</label>
<textarea class="reply-form__text" id="reply-text" name="text" rows="5"></textarea>
<div class="reply-form__check">
<label for="reply-sum">Sicherheitsfrage: Wie viel ist drei plus vier?</label>
<input id="reply-sum" name="sum" inputmode="numeric" autocomplete="off">
</div>
<input type="hidden" name="ad" value="{ad['id']}">
<button class="reply-form__send" type="submit">Nachricht senden</button>
</form>
</main>
"""
    out += FOOTER
    return out


def home_page():
    out = HEAD.format(title="Bazaar – Kleinanzeigen", extra="", body_class="page--home")
    out += """<main class="home" id="main">
<h1 class="home__title">Kleinanzeigen in deiner Nähe</h1>
<ul class="home__categories">
<li><a href="/bazaar/moebel/">Möbel</a></li>
<li><a href="/bazaar/garten/">Garten</a></li>
</ul>
</main>
""" + FOOTER
    return out


def main():
    write("index.html", home_page())
    for page in range(1, 4):
        ads = ADS[(page - 1) * ADS_PER_PAGE:page * ADS_PER_PAGE]
        write("moebel/index.html" if page == 1 else "moebel/index-page%d.html" % page, listing_page(page, ads))
    for ad in ADS:
        write(ad["path"] + ".html", details_page(ad))


if __name__ == "__main__":
    main()
