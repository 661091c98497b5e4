#include "engine/text/textfixup.h"
#include "base/rtl/str.h"
#include "engine/text/text_testutil.h"
#include "engine/text/textint.h"

namespace {

using TextTest::CTextTest;

class TextFixup : public CTextTest {
 protected:
  std::u16string Fix(u32 language, const std::u16string& text, u32 alternate = 0) {
    std::u16string source = u"\x0003" + text + u"\x0001";
    std::u16string dest = u"junk";
    TextFixupApply(&dest, source.c_str(), language, alternate);
    return dest;
  }
};

struct Case {
  u32 language;
  std::u16string text;
  std::u16string result;
};

TEST_F(TextFixup, NumberGroupingPerLanguage) {
  const Case cases[] = {
      {0, u"1[sep]000[plur]", u"1,000"},
      {0, u"[nosep]1[sep]000[plur]", u"1000"},
      {0, u"1[sep]000[sep]000[plur] gold", u"1,000,000 gold"},
      {1, u"1[sep]000[plur]", u"1,000"},
      {2, u"1[sep]000[plur]", u"1.000"},
      {3, u"1[sep]000[plur]", u"1.000"},
      {4, u"1[sep]000[plur]", u"1.000"},
      {5, u"1[sep]000[plur]", u"1.000"},
      {6, u"1[sep]000[plur]", u"1,000"},
      {9, u"1[sep]000[plur]", u"1,000"},
      {10, u"1[sep]000[plur]", u"1,000"},
      {0, u"year [nosep]2[sep]006[plur] and 1[sep]000[plur]", u"year 2006 and 1,000"},
      {0, u"[nosep]year 2[sep]006[plur]", u"year 2,006"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Fix(c.language, c.text), c.result) << c.language;
}

TEST_F(TextFixup, ArticlesAndPlurals) {
  const Case cases[] = {
      // English.
      {0, u"[an] apple", u"an apple"},
      {0, u"[an] pear", u"a pear"},
      {0, u"[an] 8 bows", u"an 8 bows"},
      {0, u"[An] Orc", u"an Orc"},
      {0, u"take [an]", u"take a(n)"},
      {0, u"[an] , [m] <b>orc</b>", u"an ,  <b>orc</b>"},
      {0, u"[the] [proper]Bob", u"Bob"},
      {0, u"[an] [u]gold", u"gold"},
      {0, u"[the] sword", u"the sword"},
      {0, u"2[plur] sword[s]", u"2 swords"},
      {0, u"1[sing] sword[s]", u"1 sword"},
      {0, u"sword[s]", u"sword"},
      {0, u"[p]Wolves, wolf[s]", u"Wolves, wolfs"},
      {0, u"2[plur] Mouse[pl:\"Mice\"]", u"2 Mice"},
      {0, u"1[sing] Mouse[\"Mice\"]", u"1 Mouse"},
      // French.
      {2, u"[un] [f]arme", u"une arme"},
      {2, u"[un] [m]arc", u"un arc"},
      {2, u"[un] arc", u"un(e) arc"},
      {2, u"[un] [p]arcs", u"des arcs"},
      {2, u"[le] [f]arme", u"l'arme"},
      {2, u"[le] [m]bouclier", u"le bouclier"},
      {2, u"[le] [f]lance", u"la lance"},
      {2, u"[le] bouclier", u"le(la) bouclier"},
      {2, u"[le] [p]arcs", u"les arcs"},
      {2, u"[le] [u]Paris", u"Paris"},
      {2, u"[un] [proper][m]Roi", u"le Roi"},
      {2, u"2[plur] arc[s] et 2[plur] flambeau[x]", u"2 arcs et 2 flambeaux"},
      {2, u"2[plur] cheval[al]", u"2 chevaux"},
      {2, u"1[sing] cheval[al]", u"1 cheval"},
      // German.
      {3, u"[ein] [f]Axt", u"eine Axt"},
      {3, u"[ein] [p]\u00C4xte", u"\u00C4xte"},
      {3, u"[der] [m]Baum", u"der Baum"},
      {3, u"[der] [f]Axt", u"die Axt"},
      {3, u"[der] [n]Schwert", u"das Schwert"},
      {3, u"[der] Schwert", u"das Schwert"},
      {3, u"[den] [m]Baum", u"den Baum"},
      {3, u"[dem] [f]Axt", u"der Axt"},
      {3, u"[des] [m]Baumes", u"des Baumes"},
      {3, u"[des] 2[plur] \u00C4xte", u"der 2 \u00C4xte"},
      {3, u"[der] Axt 2[plur]", u"das Axt 2"},
      {3, u"[einem] [f]Axt", u"einer Axt"},
      {3, u"[eines] [n]Schwertes", u"eines Schwertes"},
      {3, u"[einen] [proper][m]K\u00F6nig", u"den K\u00F6nig"},
      {3, u"[ein] [u]Gold", u"Gold"},
      {3, u"2[plur] Schwert[er]", u"2 Schwerter"},
      {3, u"3[plur] Blume[n]", u"3 Blumen"},
      {3, u"1[sing] Blume[n]", u"1 Blume"},
      {3, u"2[plur] Axt[e], 2[plur] Bogen[s], 2[plur] Frau[en]", u"2 Axte, 2 Bogens, 2 Frauen"},
      // Italian.
      {4, u"[il] [m]stivale", u"lo stivale"},
      {4, u"[il] [m]ieri", u"lo ieri"},
      {4, u"[il] [m]elmo", u"l'elmo"},
      {4, u"[il] [m]libro", u"il libro"},
      {4, u"[il] [f]spada", u"la spada"},
      {4, u"[il] [pm]libri", u"i libri"},
      {4, u"[il] [pm]elmi", u"gli elmi"},
      {4, u"[il] [pf]spade", u"le spade"},
      {4, u"[il] [m]gnomo", u"lo gnomo"},
      {4, u"[un] [f]ascia", u"un'ascia"},
      {4, u"[un] [m]zaino", u"uno zaino"},
      {4, u"[un] [m]libro", u"un libro"},
      {4, u"[un] [pm]libri", u"dei libri"},
      {4, u"[un] [pf]spade", u"delle spade"},
      {4, u"[un] [proper][m]Re", u"il Re"},
      {4, u"[il] [u]oro", u"oro"},
      {4, u"prendi [il]", u"prendi "},
      {4, u"2[plur] spada[e]", u"2 spade"},
      {4, u"1[sing] spada[e]", u"1 spada"},
      {4, u"2[plur] libro[i] e 2[plur] bacio[_]", u"2 libri e 2 baci"},
      {4, u"2[plur] cuoco[hi]", u"2 cuochi"},
      // Spanish.
      {5, u"[el] [f]espada", u"la espada"},
      {5, u"[el] [m]arco", u"el arco"},
      {5, u"[el] [pf]espadas", u"las espadas"},
      {5, u"[el] [pm]arcos", u"los arcos"},
      {5, u"[un] [pm]arcos", u"unos arcos"},
      {5, u"[un] [pf]espadas", u"unas espadas"},
      {5, u"[un] [f]espada", u"una espada"},
      {5, u"[un] [m]arco", u"un arco"},
      {5, u"[un] [proper][f]Reina", u"la Reina"},
      {5, u"[el] [u]oro", u"oro"},
      {5, u"2[plur] arco[s] y 2[plur] flor[es]", u"2 arcos y 2 flores"},
      // Korean particles.
      {1, u"\uAC00[\uC774\uAC00]", u"\uAC00\uAC00"},
      {1, u"\uAC01[\uC774\uAC00]", u"\uAC01\uC774"},
      {1, u"a[\uC774\uAC00]", u"a\uC774(\uAC00)"},
      {1, u"[\uC740\uB294]", u"\uC740(\uB294)"},
      {1, u"\uAC01[\uC744\uB97C] \uAC00[\uACFC\uC640]", u"\uAC01\uC744 \uAC00\uC640"},
      {1, u"3[\uC73C\uB85C\uB85C] 2[\uC73C\uB85C\uB85C] x[\uC73C\uB85C\uB85C]",
       u"3\uC73C\uB85C 2\uB85C x(\uC73C)\uB85C"},
      {1, u"2[plur] item[s]", u"2 items"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Fix(c.language, c.text), c.result) << c.language;
}

TEST_F(TextFixup, GenderForms) {
  struct GenderCase {
    std::u16string text;
    u32 alternate;
    std::u16string result;
  };
  std::u16string male = std::u16string(u"[") + FIXUP_NAME_MASCULINE + u"]";
  std::u16string female = std::u16string(u"[") + FIXUP_NAME_FEMININE + u"]";
  const GenderCase cases[] = {
      {u"Hero[f:\"Heroine\"]", 0, u"Hero"},
      {u"Hero[f:\"Heroine\"]", 1, u"Heroine"},
      {female + u"Hero[f:\"Heroine\"]", 0, u"Heroine"},
      {male + u"Hero[f:\"Heroine\"]", 1, u"Hero"},
      {male + female + u"Hero[f:\"Heroine\"]", 1, u"Hero"},
  };
  for (const GenderCase& c : cases)
    EXPECT_EQ(Fix(0, c.text, c.alternate), c.result);
}

TEST_F(TextFixup, EscapesMarkupAndUnknownTags) {
  const Case cases[] = {
      {0, u"[lbracket]x[rbracket][null]", u"[x]"},
      {0, u"a\\[b\\] \\\\", u"a[b] \\"},
      {0, u"<c=red>[an] apple</c>", u"<c=red>an apple</c>"},
      {0, u"[b]2[plur] sword[s]", u"2 swords"},
      {0, u"[zz] and []", u"[zz] and []"},
      {0, u"[s]", u"[s]"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Fix(c.language, c.text), c.result);
  EXPECT_TRUE(Logged("Invalid text fixup [zz]"));
  EXPECT_TRUE(Logged("in text string"));
}

TEST_F(TextFixup, TableLookup) {
  const TextFixupEntry* s = TextFixupFind(StrHashI(u"s"), 3, 0);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->language, 3u);
  EXPECT_EQ(TextFixupFind(StrHashI(u"s"), 1, 0), nullptr) << "no Korean [s]";
  EXPECT_EQ(TextFixupFind(StrHashI(u"s"), 0, 1), nullptr) << "[s] follows a word";
  const TextFixupEntry* n = TextFixupFind(StrHashI(u"N"), 3, 1);
  ASSERT_TRUE(n);
  EXPECT_EQ(n->type, u32(FIXUP_TYPE_ATTRIBUTE));
  EXPECT_EQ(TextFixupFind(StrHashI(u"n"), 3, 0)->type, u32(FIXUP_TYPE_PLURAL));
  EXPECT_EQ(TextFixupFind(StrHashI(u"plur"), 7, 2)->language, u32(TEXT_LANG_ANY));
}

}  // namespace
