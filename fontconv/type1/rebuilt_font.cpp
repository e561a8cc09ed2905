/*
 * Builds a new font dictionary around the rebuilt glyphs by copying the source font and its
 * Private entry by entry, then redefining a few keys in the copies. The copying has to come first,
 * or the old values would overwrite the new ones. Without rebuilt glyphs there is no result.
 */
#include "fontconv/type1/rebuilt_font.h"

#include "ps/names.h"
#include "ps/vm.h"

PSDict* FontSubset_RebuiltFont(FontSubset* s, int32_t stored_name) {
    if (!s->NewCharStrings) return nullptr;
    PSDict* font = PS_newdict(s->Font->length + 1);
    // One place more than the source has, because Subrs is defined below even when the source
    // Private lacks it.
    PSDict* priv = PS_newdict(s->Private->length + 1);
    if (!font || !priv) return nullptr;
    PS_dictinorder(s->Font);
    PS_dictinorder(s->Private);
    for (int32_t i = 0; i < s->Font->length; ++i) PS_def(font, s->Font->entries[i].key, s->Font->entries[i].value);
    for (int32_t i = 0; i < s->Private->length; ++i)
        PS_def(priv, s->Private->entries[i].key, s->Private->entries[i].value);
    // Subrs stays, empty when the rebuild made none, so that the Private
    // dictionary remains open (and its RD known) while CharStrings are read.
    PSObject subrs = PS_newarray(0);
    if (s->NewSubrs) {
        subrs.value.array = s->NewSubrs;
        subrs.length = static_cast<uint32_t>(s->NewSubrCount);
    }
    PS_def(priv, PS_intern("Subrs", 0), subrs);
    if (PSObject* othersubrs = FontSubset_Lookup(priv, "OtherSubrs"); othersubrs && othersubrs->length > 4) {
        // Only the copied object gets the shorter length; it shares its elements with the source
        // array, which keeps its own length.
        PSObject first_four = *othersubrs;
        first_four.length = 4;
        PS_def(priv, PS_intern("OtherSubrs", 0), first_four);
    }
    PS_def(font, PS_intern("Private", 0), PS_dictobject(priv));
    PS_def(font, PS_intern("CharStrings", 0), PS_dictobject(s->NewCharStrings));
    PS_def(font, PS_intern("FontName", 0), PS_make_name(stored_name, false));
    return font;
}
