// Notes the text of every message toast a page shows, from inside the page:
// a toast lasts three seconds, and on a loaded machine a page busy rendering
// can show and remove one between two polls from outside. Runs in the page
// (Playwright's init script, or WebDriver's executeScript); a second call in
// the same document changes nothing.
export function installToastRecorder() {
  if (window.__e2eToasts) return
  const seen = []
  Object.defineProperty(window, '__e2eToasts', { value: seen })
  const note = (node) => {
    if (node.nodeType === 1 && node.classList.contains('el-message')) seen.push(node.textContent.trim())
  }
  new MutationObserver((records) => records.forEach((r) => r.addedNodes.forEach(note))).observe(document, { childList: true, subtree: true })
}
