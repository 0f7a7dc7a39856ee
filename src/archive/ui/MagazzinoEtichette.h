#pragma once
// The article window's "Stampa Front.": the label designer for the marked or selected articles.
#include <memory>

class Magazzino;
class ScegliFont;

// `font`: the window's font dialog, which keeps its choice; the designer holds it while it is open,
// also when the window closes under it.
void collegaStampaFrontalino(Magazzino& w, std::shared_ptr<ScegliFont> font);
