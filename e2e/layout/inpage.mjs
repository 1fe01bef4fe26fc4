// The layout check that runs inside the page, on what the browser laid out:
// element boxes, computed styles and scroll sizes. It knows nothing of the
// pages it looks at. `pageLayoutCheck` is sent to the page as its source text
// (Chromium through playwright, the desktop host through WebDriver), so it
// must not use anything from this module's scope.

/**
 * Looks at the current document and resolves with { problems, stats }.
 * A problem is { kind, where, text, detail }; kinds:
 * - `no-glyph`: characters drawn as the missing-glyph box (no font covers them)
 * - `clipped`: content cut by an overflow-hidden (or clip) box
 * - `unreachable`: content outside the window or before a scroll origin, where no scroll reaches
 * - `no-scrollbar`: a box that scrolls sideways without a visible sideways scroll bar
 * - `covered`: columns that stay in place while a box scrolls sideways leave too little room for the rest
 * - `under-fixed`: text partly drawn under a column that stays in place (a sticky or fixed cell), a piece of it showing beside,
 *   in a box at the start of its sideways scroll
 * - `bar-out-of-view`: a box in view scrolls sideways, but its sideways scroll bar lies outside the window
 * - `wrapped`: an identifier, a person's name or a status (marked `keep-line`) broken onto two lines
 * - `overlap`: text drawn over other text
 * - `narrow-main`: the main column or the page in it narrower than its minimum
 * - `dead-end`: nothing to read, or no control that leads anywhere but out
 *
 * options: minMainWidth (px, default 560, never more than 60 % of the window),
 * exitNames (controls that only lead out, default ["退出登录"]), allowDeadEnd,
 * scrollSynced (selectors of boxes whose hidden overflow follows another box's scroll),
 * maxProblems.
 */
export async function pageLayoutCheck(options) {
  const opts = Object.assign(
    {
      minMainWidth: 560,
      exitNames: ['退出登录'],
      allowDeadEnd: false,
      scrollSynced: ['.el-table__header-wrapper', '.el-table__footer-wrapper', '.el-scrollbar__bar'],
      maxProblems: 30,
    },
    options || {},
  )
  const TOL = 1.5
  if (document.fonts && document.fonts.ready) await document.fonts.ready
  await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)))

  const problems = []
  const seen = new Set()
  const styles = new Map()
  const style = (el) => {
    let s = styles.get(el)
    if (!s) {
      s = getComputedStyle(el)
      styles.set(el, s)
    }
    return s
  }
  const viewport = { left: 0, top: 0, right: document.documentElement.clientWidth, bottom: document.documentElement.clientHeight }

  function describe(el) {
    const parts = []
    if (el === document.body || el === document.documentElement) return 'body'
    for (let e = el; e && e.nodeType === 1 && parts.length < 4 && e !== document.body; e = e.parentElement) {
      let part = e.tagName.toLowerCase()
      if (e.id) part += `#${e.id}`
      const classes = typeof e.className === 'string' ? e.className.trim().split(/\s+/).filter(Boolean).slice(0, 2) : []
      for (const c of classes) part += `.${c}`
      parts.unshift(part)
    }
    return parts.join(' > ')
  }
  const snippet = (text) => String(text || '').replace(/\s+/g, ' ').trim().slice(0, 60)
  const box = (r) => `${Math.round(r.left)},${Math.round(r.top)} ${Math.round(r.right - r.left)}×${Math.round(r.bottom - r.top)}`
  function add(kind, el, text, detail) {
    // one finding per element and kind: a wrapped text gives one, not one per line
    const key = `${kind}|${describe(el)}|${kind === 'overlap' ? detail : snippet(text)}`
    if (seen.has(key) || problems.length >= opts.maxProblems) return
    seen.add(key)
    problems.push({ kind, where: describe(el), text: snippet(text), detail })
  }

  // ---- what is shown ----
  // a box on its way in or out (a toast leaving) is judged once it has arrived
  const moving = new Set(
    (document.getAnimations ? document.getAnimations() : [])
      .filter((a) => a.playState === 'running' && a.effect && a.effect.getComputedTiming().endTime !== Infinity)
      .map((a) => a.effect.target)
      .filter(Boolean),
  )
  const shownCache = new Map()
  function shown(el) {
    if (!el || el.nodeType !== 1) return true
    if (shownCache.has(el)) return shownCache.get(el)
    const s = style(el)
    const result = !moving.has(el) && s.display !== 'none' && Number(s.opacity) > 0.05 && shown(el.parentElement)
    shownCache.set(el, result)
    return result
  }
  const visibleSelf = (el) => {
    const s = style(el)
    return s.visibility === 'visible' && shown(el)
  }
  const SKIP_TEXT_PARENTS = new Set(['SCRIPT', 'STYLE', 'NOSCRIPT', 'TEMPLATE', 'TITLE', 'DESC', 'OPTION', 'TEXTAREA'])
  const tiny = (r) => r.right - r.left < 2 || r.bottom - r.top < 2
  const inSvg = (el) => typeof SVGElement !== 'undefined' && el instanceof SVGElement

  const opaque = (s) => {
    if (s.backgroundImage && s.backgroundImage !== 'none') return true
    const m = s.backgroundColor.match(/rgba?\(([^)]+)\)/)
    if (!m) return false
    const parts = m[1].split(/[,\s/]+/).filter(Boolean)
    return (parts.length > 3 ? parseFloat(parts[3]) : 1) >= 0.5
  }

  // ---- clipping: walks the containing-block chain of a box ----
  const positioned = (s) => s.position !== 'static' || s.transform !== 'none'
  const containsFixed = (s) => s.transform !== 'none' || s.filter !== 'none' || s.perspective !== 'none' || /paint|strict|content/.test(s.contain || '')
  const escapeOf = (el) => {
    if (inSvg(el) && !(el instanceof SVGSVGElement)) return 'none'
    const p = style(el).position
    return p === 'absolute' ? 'absolute' : p === 'fixed' ? 'fixed' : 'none'
  }
  const rootStyle = style(document.documentElement)
  const bodyStyle = style(document.body)
  const propagated = (axis) => {
    const own = axis === 'x' ? rootStyle.overflowX : rootStyle.overflowY
    if (own !== 'visible') return own
    return axis === 'x' ? bodyStyle.overflowX : bodyStyle.overflowY
  }
  const rootScrolls = {
    x: /auto|scroll|visible/.test(propagated('x')) && document.documentElement.scrollWidth > viewport.right + TOL,
    y: /auto|scroll|visible/.test(propagated('y')) && document.documentElement.scrollHeight > viewport.bottom + TOL,
  }
  const matchesAny = (el, selectors) => selectors.some((sel) => el.matches(sel))

  /**
   * Checks one box of an item against every box that clips it; returns the part
   * that can be seen now, or null when the item is cut or unreachable (reported).
   * `from` is the element whose ancestors clip (the text's parent clips its text).
   */
  function reach(itemEl, from, rect, text, ownBox) {
    const pending = { x: true, y: true }
    let visible = { left: rect.left, top: rect.top, right: rect.right, bottom: rect.bottom }
    let escape = ownBox ? escapeOf(itemEl) : 'none'
    const start = ownBox ? itemEl.parentElement : from
    for (let a = start; a && a !== document.documentElement; a = a.parentElement) {
      const s = style(a)
      if (escape === 'absolute' && !positioned(s)) continue
      if (escape === 'fixed' && !containsFixed(s)) continue
      escape = escapeOf(a)
      if (a === document.body && rootStyle.overflowX === 'visible' && rootStyle.overflowY === 'visible') continue
      if (s.display === 'inline' || s.display === 'contents') continue
      const ox = s.overflowX
      const oy = s.overflowY
      if (ox === 'visible' && oy === 'visible') continue
      const r = a.getBoundingClientRect()
      const clip = { left: r.left + a.clientLeft, top: r.top + a.clientTop }
      clip.right = clip.left + a.clientWidth
      clip.bottom = clip.top + a.clientHeight
      if (inSvg(a)) Object.assign(clip, { left: r.left, top: r.top, right: r.right, bottom: r.bottom })
      for (const axis of ['x', 'y']) {
        if (!pending[axis]) continue
        const mode = axis === 'x' ? ox : oy
        if (mode === 'visible') continue
        const lo = axis === 'x' ? 'left' : 'top'
        const hi = axis === 'x' ? 'right' : 'bottom'
        const inside = rect[lo] >= clip[lo] - TOL && rect[hi] <= clip[hi] + TOL
        if (!inside) {
          if (mode === 'auto' || mode === 'scroll') {
            const offset = axis === 'x' ? a.scrollLeft : a.scrollTop
            const size = axis === 'x' ? a.scrollWidth : a.scrollHeight
            const first = rect[lo] - clip[lo] + offset
            const last = rect[hi] - clip[lo] + offset
            if (first < -TOL || last > size + TOL) {
              add('unreachable', itemEl, text, `${box(rect)} lies outside what ${describe(a)} can scroll to`)
              return null
            }
          } else {
            // hidden overflow that follows another box's scroll, or text shortened with an ellipsis
            const shortened = text !== null && axis === 'x' && style(a).textOverflow === 'ellipsis'
            if (!shortened && !matchesAny(a, opts.scrollSynced)) {
              add('clipped', itemEl, text, `${box(rect)} is cut by ${describe(a)} (overflow-${axis} ${mode}, ${box(clip)})`)
              return null
            }
          }
          pending[axis] = false
        }
        visible[lo] = Math.max(visible[lo], clip[lo])
        visible[hi] = Math.min(visible[hi], clip[hi])
      }
      if (!pending.x && !pending.y) break
    }
    for (const axis of ['x', 'y']) {
      if (!pending[axis]) continue
      const lo = axis === 'x' ? 'left' : 'top'
      const hi = axis === 'x' ? 'right' : 'bottom'
      const inside = rect[lo] >= viewport[lo] - TOL && rect[hi] <= viewport[hi] + TOL
      if (inside) continue
      const scrolls = escape !== 'fixed' && rootScrolls[axis]
      const offset = axis === 'x' ? window.scrollX : window.scrollY
      if (scrolls && rect[lo] + offset >= -TOL) continue
      add('unreachable', itemEl, text, `${box(rect)} lies outside the window (${viewport.right}×${viewport.bottom}) and the window does not scroll there`)
      return null
    }
    visible.left = Math.max(visible.left, viewport.left)
    visible.top = Math.max(visible.top, viewport.top)
    visible.right = Math.min(visible.right, viewport.right)
    visible.bottom = Math.min(visible.bottom, viewport.bottom)
    return visible
  }

  // ---- text items ----
  const texts = []
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT)
  const range = document.createRange()
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const value = node.nodeValue
    if (!value || !value.trim()) continue
    const parent = node.parentElement
    if (!parent || SKIP_TEXT_PARENTS.has(parent.tagName.toUpperCase()) || !visibleSelf(parent)) continue
    if (parent.closest('title, desc, defs, clipPath, mask, symbol')) continue
    let rects
    if (inSvg(parent)) {
      rects = [parent.getBoundingClientRect()]
    } else {
      range.selectNodeContents(node)
      rects = [...range.getClientRects()]
    }
    rects = rects.filter((r) => !tiny(r))
    if (rects.length === 0) continue
    let fontSize = parseFloat(style(parent).fontSize) || 12
    if (inSvg(parent) && parent.getScreenCTM) {
      const m = parent.getScreenCTM()
      if (m) fontSize *= Math.hypot(m.a, m.b) || 1
    }
    texts.push({ node, el: parent, rects, fontSize, text: value })
    if (parent.closest('.keep-line') && rects.some((r) => Math.abs(r.top - rects[0].top) > fontSize * 0.5))
      add('wrapped', parent, value, `kept to one line, but drawn on ${new Set(rects.map((r) => Math.round(r.top))).size} lines`)
  }

  // ---- other content: pictures, controls, scroll boxes ----
  const boxes = []
  const CONTENT = 'img, svg, canvas, video, iframe, input, textarea, select, button, [role="button"], [role="img"]'
  for (const el of document.body.querySelectorAll(CONTENT)) {
    if (el instanceof SVGElement && el.ownerSVGElement) continue
    if (el.matches('input[type="hidden"]') || !visibleSelf(el)) continue
    const r = el.getBoundingClientRect()
    if (tiny(r)) continue
    boxes.push({ el, rect: r })
  }
  const scrollers = []
  for (const el of document.body.querySelectorAll('*')) {
    if (inSvg(el)) continue
    const s = style(el)
    const sx = /auto|scroll/.test(s.overflowX) && el.scrollWidth > el.clientWidth + TOL
    const sy = /auto|scroll/.test(s.overflowY) && el.scrollHeight > el.clientHeight + TOL
    if ((sx || sy) && visibleSelf(el)) {
      const r = el.getBoundingClientRect()
      if (tiny(r)) continue
      scrollers.push({ el, rect: r, sx })
      boxes.push({ el, rect: r })
    }
  }

  // a box that scrolls sideways needs a bar a person can see and drag
  for (const { el, sx } of scrollers) {
    if (!sx) continue
    const s = style(el)
    const nativeBar = el.offsetHeight - el.clientHeight - parseFloat(s.borderTopWidth) - parseFloat(s.borderBottomWidth)
    const ownBar = [...(el.parentElement ? el.parentElement.children : [])].some(
      (sib) => sib !== el && /scrollbar/.test(String(sib.className)) && /horizontal/.test(String(sib.className)) && visibleSelf(sib) && !tiny(sib.getBoundingClientRect()),
    )
    if (nativeBar < 4 && !ownBar) {
      add('no-scrollbar', el, '', `scrolls sideways (${el.scrollWidth} in ${el.clientWidth}) without a visible scroll bar`)
      continue
    }
    // the bar must be where a person looking at the box can reach it: not below the window's bottom edge
    const r = el.getBoundingClientRect()
    const bars = ownBar
      ? [...el.parentElement.children].filter((sib) => sib !== el && /scrollbar/.test(String(sib.className)) && /horizontal/.test(String(sib.className))).map((sib) => sib.getBoundingClientRect())
      : [{ top: r.bottom - parseFloat(s.borderBottomWidth) - nativeBar, bottom: r.bottom - parseFloat(s.borderBottomWidth) }]
    let floor = viewport.bottom
    for (let a = el.parentElement; a && a !== document.documentElement && a !== document.body; a = a.parentElement) {
      if (/auto|scroll|hidden|clip/.test(style(a).overflowY)) floor = Math.min(floor, a.getBoundingClientRect().top + a.clientTop + a.clientHeight)
    }
    const inView = r.top < floor - 24 && r.bottom > viewport.top
    if (inView && bars.every((bar) => bar.bottom > floor + TOL))
      add('bar-out-of-view', el, '', `scrolls sideways (${el.scrollWidth} in ${el.clientWidth}); its scroll bar at ${Math.round(bars[0].top)} lies below the window's bottom edge at ${Math.round(floor)}`)
  }

  // columns that stay in place while a box scrolls sideways must leave room to read what scrolls
  const stickyWidths = new Map()
  const stickies = []
  for (const el of document.body.querySelectorAll('*')) {
    if (inSvg(el)) continue
    const s = style(el)
    if (s.position !== 'sticky' || (s.left === 'auto' && s.right === 'auto') || !visibleSelf(el)) continue
    // what scrolls beneath it: the nearest box that clips sideways (a table's header scrolls with its body)
    let container = el.parentElement
    while (container && container !== document.body && style(container).overflowX === 'visible') container = container.parentElement
    if (opaque(s) || [...el.children].some((child) => opaque(style(child)))) {
      const c = container.getBoundingClientRect()
      const left = c.left + container.clientLeft
      const top = c.top + container.clientTop
      const view = { left, top, right: left + container.clientWidth, bottom: top + container.clientHeight }
      const rect = el.getBoundingClientRect()
      // judged as the page first shows the box: once it is scrolled sideways (by a person, or by a
      // click that brought a control into view) columns slide beneath the fixed ones by design;
      // a block about as wide as the box (a bar pinned to the window's bottom edge) is no column:
      // what is under it comes out as the page scrolls up and down
      if (Math.abs(container.scrollLeft) <= TOL && rect.width < view.right - view.left - 16) stickies.push({ el, container, view, rect })
    }
    const scroller = scrollers.find((entry) => entry.sx && entry.el.contains(el))
    if (!scroller) continue
    // a block as wide as the box (an empty table's "no data" line) is no column: nothing scrolls beside it
    if (el.getBoundingClientRect().width >= scroller.el.clientWidth - TOL) continue
    const side = s.left !== 'auto' ? 'left' : 'right'
    const widths = stickyWidths.get(scroller) || { left: 0, right: 0 }
    widths[side] = Math.max(widths[side], el.getBoundingClientRect().width)
    stickyWidths.set(scroller, widths)
  }
  for (const [scroller, widths] of stickyWidths) {
    const room = scroller.el.clientWidth - widths.left - widths.right
    if (room < Math.min(200, scroller.el.clientWidth * 0.4))
      add('covered', scroller.el, '', `columns that stay in place cover ${Math.round(widths.left + widths.right)} of ${scroller.el.clientWidth} px, leaving ${Math.round(room)} px for the rest`)
  }

  const reachable = new Set()
  for (const item of boxes) {
    if (reach(item.el, item.el, item.rect, null, true)) reachable.add(item.el)
  }
  const textBoxes = []
  for (const item of texts) {
    item.rects.forEach((r, index) => {
      // the em box around the middle of the line: where glyphs are drawn, not the line's leading
      const mid = (r.top + r.bottom) / 2
      const half = Math.min(r.bottom - r.top, item.fontSize * 0.8) / 2
      const glyphs = { left: r.left, right: r.right, top: mid - half, bottom: mid + half }
      const seen = reach(item.el, item.el, glyphs, item.text, false)
      if (!seen || seen.right - seen.left < 1 || seen.bottom - seen.top < 1) return
      textBoxes.push({ item, index, left: seen.left, right: seen.right, top: seen.top, bottom: seen.bottom })
    })
  }

  // ---- text half under a column that stays in place: a piece shows beside it ("￥" of an amount) ----
  // text wholly beneath it is out of view as if scrolled away; the scroll brings it out
  for (const t of textBoxes) {
    const under = stickies.find((st) => {
      if (!st.container.contains(t.item.el) || stickies.some((other) => other.el.contains(t.item.el))) return false
      // the part the box that scrolls beneath shows (an ellipsis cell stops the clip walk before it)
      const left = Math.max(t.left, st.view.left)
      const right = Math.min(t.right, st.view.right)
      return (
        Math.min(right, st.rect.right) - Math.max(left, st.rect.left) > 1 &&
        Math.min(t.bottom, st.rect.bottom) - Math.max(t.top, st.rect.top) > t.item.fontSize * 0.25 &&
        (left < st.rect.left - 1 || right > st.rect.right + 1)
      )
    })
    if (under)
      add('under-fixed', t.item.el, t.item.text, `${box(t)} is partly drawn under ${describe(under.el)} (${box(under.rect)}), which stays in place while ${describe(under.container)} scrolls`)
  }

  // ---- glyphs: each character drawn against the missing-glyph box of its font ----
  const canvas = document.createElement('canvas')
  canvas.width = 56
  canvas.height = 56
  const ctx = canvas.getContext('2d', { willReadFrequently: true })
  const signature = (ch, font) => {
    ctx.clearRect(0, 0, 56, 56)
    ctx.font = font
    ctx.textBaseline = 'middle'
    ctx.fillStyle = '#000'
    ctx.fillText(ch, 6, 28)
    const data = ctx.getImageData(0, 0, 56, 56).data
    let hash = 2166136261
    for (let i = 3; i < data.length; i += 4) hash = Math.imul(hash ^ data[i], 16777619)
    return `${hash >>> 0}:${ctx.measureText(ch).width.toFixed(2)}`
  }
  const byFont = new Map()
  const addChars = (el, value) => {
    const s = style(el)
    const font = `${s.fontStyle} ${s.fontWeight} 40px ${s.fontFamily}`
    let entry = byFont.get(font)
    if (!entry) byFont.set(font, (entry = { el, chars: new Set() }))
    // every character that draws something: not spaces, controls or format marks
    for (const ch of value) if (!/[\s\p{Z}\p{Cc}\p{Cf}]/u.test(ch)) entry.chars.add(ch)
  }
  for (const t of texts) addChars(t.el, t.text)
  for (const el of document.body.querySelectorAll('input, textarea')) {
    if (!visibleSelf(el) || el.type === 'password' || el.type === 'hidden') continue
    addChars(el, `${el.value || ''}${el.placeholder || ''}`)
  }
  let checkedChars = 0
  for (const [font, entry] of byFont) {
    const missing = new Set(['\u{10FFFD}', '\u0378'].map((ch) => signature(ch, font)))
    const lost = []
    for (const ch of entry.chars) {
      if (checkedChars++ > 4000) break
      if (missing.has(signature(ch, font))) lost.push(ch)
    }
    if (lost.length) {
      const codes = lost.slice(0, 12).map((ch) => `U+${ch.codePointAt(0).toString(16).toUpperCase().padStart(4, '0')}`)
      add('no-glyph', entry.el, lost.slice(0, 12).join(''), `${lost.length} characters have no glyph in ${font.replace(/^.*?40px /, '')} (${codes.join(' ')})`)
    }
  }

  // ---- overlapping text ----
  // text on a layer of its own (a dialog, a menu, a sticky cell) with a solid background hides what lies below
  const layer = (s) => s.position === 'absolute' || s.position === 'fixed' || s.position === 'sticky' || s.transform !== 'none' || s.zIndex !== 'auto'
  const covered = (el, stop, area) => {
    let solid = false
    for (let e = el; e && e !== stop; e = e.parentElement) {
      const s = style(e)
      if (!solid && opaque(s)) {
        const r = e.getBoundingClientRect()
        solid = r.left <= area.left + TOL && r.right >= area.right - TOL && r.top <= area.top + TOL && r.bottom >= area.bottom - TOL
      }
      if (solid && layer(s)) return true
    }
    return false
  }
  const commonAncestor = (a, b) => {
    const chain = new Set()
    for (let e = a; e; e = e.parentElement) chain.add(e)
    for (let e = b; e; e = e.parentElement) if (chain.has(e)) return e
    return document.documentElement
  }
  textBoxes.sort((p, q) => p.top - q.top)
  for (let i = 0; i < textBoxes.length; i += 1) {
    const a = textBoxes[i]
    for (let j = i + 1; j < textBoxes.length && textBoxes[j].top < a.bottom; j += 1) {
      const b = textBoxes[j]
      if (a.item === b.item) continue
      const area = { left: Math.max(a.left, b.left), right: Math.min(a.right, b.right), top: Math.max(a.top, b.top), bottom: Math.min(a.bottom, b.bottom) }
      const w = area.right - area.left
      const h = area.bottom - area.top
      if (w <= 2 || h <= Math.min(a.item.fontSize, b.item.fontSize) * 0.25) continue
      const common = commonAncestor(a.item.el, b.item.el)
      if (covered(a.item.el, common, area) || covered(b.item.el, common, area)) continue
      add('overlap', a.item.el, `${snippet(a.item.text)} / ${snippet(b.item.text)}`, `"${snippet(a.item.text)}" (${describe(a.item.el)}) and "${snippet(b.item.text)}" (${describe(b.item.el)}) overlap by ${Math.round(w)}×${Math.round(h)}`)
    }
  }

  // ---- the main column and the page in it ----
  const minimum = Math.min(opts.minMainWidth, viewport.right * 0.6)
  const main = [...document.querySelectorAll('main, [role="main"]')].find((el) => visibleSelf(el) && !tiny(el.getBoundingClientRect()))
  const column = main || document.body
  const columnRect = column.getBoundingClientRect()
  if (columnRect.width < minimum - TOL) {
    add('narrow-main', column, '', `main column ${Math.round(columnRect.width)} px wide, below its minimum of ${Math.round(minimum)} px`)
  } else {
    const inFlow = [...column.children].filter((child) => {
      if (!visibleSelf(child)) return false
      const s = style(child)
      return s.position !== 'absolute' && s.position !== 'fixed' && !tiny(child.getBoundingClientRect())
    })
    const widest = inFlow.reduce((best, child) => (!best || child.getBoundingClientRect().width > best.getBoundingClientRect().width ? child : best), null)
    if (widest) {
      const width = widest.getBoundingClientRect().width
      const room = column.clientWidth - parseFloat(style(column).paddingLeft) - parseFloat(style(column).paddingRight)
      const want = Math.min(minimum, room * 0.9)
      // a narrow page set in the middle on purpose (a notice) is no squeezed column
      const r = widest.getBoundingClientRect()
      const contentLeft = columnRect.left + column.clientLeft + parseFloat(style(column).paddingLeft)
      const centred = Math.abs(r.left - contentLeft - (contentLeft + room - r.right)) <= 16
      if (width < want - TOL && !centred) add('narrow-main', widest, '', `the page in the main column is ${Math.round(width)} px wide in ${Math.round(room)} px, below its minimum of ${Math.round(want)} px`)
    }
  }

  // ---- a way on ----
  const CONTROLS =
    'a[href], button, input:not([type="hidden"]), select, textarea, summary, [role="button"], [role="link"], [role="menuitem"], [role="tab"], [tabindex]:not([tabindex="-1"]), [contenteditable="true"]'
  const controlName = (el) => snippet(el.getAttribute('aria-label') || el.textContent || el.getAttribute('title') || el.value || '')
  const controls = [...document.body.querySelectorAll(CONTROLS)].filter((el) => {
    if (!visibleSelf(el) || el.disabled || el.getAttribute('aria-disabled') === 'true') return false
    const r = el.getBoundingClientRect()
    if (tiny(r)) return false
    // a control inside a clipped or unreachable box cannot be used either
    return reachable.has(el) || reach(el, el, r, null, true) !== null
  })
  const onward = controls.filter((el) => !opts.exitNames.includes(controlName(el)))
  if (!opts.allowDeadEnd) {
    if (textBoxes.length === 0) add('dead-end', document.body, '', 'nothing to read in the window')
    else if (onward.length === 0)
      add('dead-end', document.body, controls.map(controlName).join(' / '), controls.length ? 'the only controls lead out' : 'no control to go on with')
  }

  return {
    problems,
    stats: { texts: texts.length, boxes: boxes.length, scrollers: scrollers.length, controls: controls.length, fonts: byFont.size, chars: checkedChars, viewport: [viewport.right, viewport.bottom] },
  }
}
