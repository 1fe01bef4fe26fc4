// Notes the text of every message toast a page shows, from inside the page:
// a toast lasts three seconds (a repeat of the one shown counts again), and on a loaded machine a page busy rendering
// can show and remove one between two polls from outside. Runs in the page
// (Playwright's init script, or WebDriver's executeScript); a second call in
// the same document changes nothing.
export function installToastRecorder() {
  if (window.__e2eToasts) return
  const seen = []
  Object.defineProperty(window, '__e2eToasts', { value: seen })
  const textOf = (message) => (message.querySelector('.el-message__content') ?? message).textContent.trim()
  // a toast repeated while the same one shows is grouped: its badge counts, no new node
  const counted = new WeakMap()
  const recount = (message) => {
    const badge = message.querySelector('.el-badge__content')
    const count = Number(badge?.textContent.trim()) || 1
    for (let n = counted.get(message) ?? 1; n < count; n++) seen.push(textOf(message))
    counted.set(message, Math.max(count, counted.get(message) ?? 1))
  }
  const note = (node) => {
    if (node.nodeType === 1 && node.classList.contains('el-message')) {
      seen.push(textOf(node))
      counted.set(node, 1)
    }
  }
  new MutationObserver((records) =>
    records.forEach((r) => {
      r.addedNodes.forEach(note)
      const inside = r.target.nodeType === 1 ? r.target : r.target.parentElement
      const message = inside?.closest?.('.el-message')
      if (message && counted.has(message)) recount(message)
    }),
  ).observe(document, { childList: true, subtree: true, characterData: true })
}
