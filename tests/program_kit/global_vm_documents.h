// LaTeX documents whose pictures define procedures of their own in global
// VM (pgf's patterns, pstricks's units, cairo's EPS) or take figures from
// the TeX tree, which the page tools (against dvips | gs) and the viewers
// (against dvirender) draw alike.
#pragma once

namespace pellix::testing {

// beamer's icons of its bibliography: EPS files of the TeX tree, not of
// the document's folder, as dvips finds them. cairo's EPS begins userdict
// (its pdfmark test stores into globaldict) and ends with showpage, which
// the figure's dictionary keeps from ending the page: the words after the
// last icon are a good share of the page's ink.
inline constexpr const char* kBeamerIconsDocument = R"(\documentclass{beamer}
\begin{document}
\begin{frame}{Reading}
\begin{thebibliography}{9}
\beamertemplatebookbibitems
\bibitem{a} A. Author. \newblock \emph{A Book}. \newblock Publisher, 1990.
\beamertemplatearticlebibitems
\bibitem{b} B. Author. \newblock An article. \newblock \emph{Journal}, 2000.
\beamertemplateonlinebibitems
\bibitem{c} C. Author and D. Author. \newblock A web page of theirs with a title long enough
for two lines. \newblock At their address, read in 2010.
\end{thebibliography}
\end{frame}
\end{document}
)";

// pstricks's \radians and \degrees[n] define the angle unit in globaldict
// (its startGlobal); the arcs and turned text after them use it.
inline constexpr const char* kPstricksGlobalUnitsDocument = R"(\documentclass{article}
\usepackage{pstricks}
\pagestyle{empty}
\begin{document}
\begin{pspicture}(0,0)(8,4)
\radians
\psarc[linecolor=blue,linewidth=2pt](2,2){1.5}{0}{3.1416}
\rput{1.5708}(5,2){Turned}
\degrees[400]
\pswedge[fillstyle=solid,fillcolor=green](6.5,2){1.2}{0}{100}
\degrees
\psline{->}(0,0)(8,4)
\end{pspicture}

Text after the picture.
\end{document}
)";

// Shadings of pgf's dvips driver, and a drop shadow: its fading masks are
// forms between pdfmark's /BP and /EP, which no page shows.
inline constexpr const char* kTikzShadingsDocument = R"(\documentclass{article}
\usepackage{tikz}
\usetikzlibrary{shadows}
\pagestyle{empty}
\begin{document}
\begin{tikzpicture}
\shade[left color=red, right color=blue] (0,0) rectangle (8,1.5);
\shade[ball color=green] (2,-2) circle (1);
\shade[inner color=yellow, outer color=blue] (6,-2) circle (1);
\node[draw, fill=yellow, drop shadow] at (4,-4) {A node with a drop shadow};
\end{tikzpicture}
\end{document}
)";

// Patterns of pgf's dvips driver: the document stores their procedures in
// globaldict.
inline constexpr const char* kTikzPatternsDocument = R"(\documentclass{article}
\usepackage{tikz}
\usetikzlibrary{patterns}
\pagestyle{empty}
\begin{document}
\begin{tikzpicture}
\fill[pattern=north east lines] (0,0) rectangle (3,2);
\fill[pattern=dots, pattern color=blue] (4,0) circle (1);
\end{tikzpicture}

Text after the pattern.
\end{document}
)";

}  // namespace pellix::testing
