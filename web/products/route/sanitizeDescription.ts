// The one cleaner every route description passes before it is edited, saved
// or shown: a short allow-list, dangerous elements dropped with their
// content, foreign (SVG, MathML) markup dropped, and only image sources,
// link targets and text alignment kept as attributes.
import DOMPurify, { type DOMPurify as Purifier } from 'dompurify'
import { isImageAddress, isLinkAddress } from './addresses'

const KEPT = ['a', 'b', 'br', 'div', 'em', 'h1', 'h2', 'h3', 'h4', 'i', 'img', 'li', 'ol', 'p', 'span', 'strong', 'u', 'ul']
const DROPPED_WITH_CONTENT = ['script', 'style', 'iframe', 'object', 'embed', 'template', 'noscript', 'base', 'meta', 'link']
const ALIGNED = new Set(['div', 'h1', 'h2', 'h3', 'h4', 'p'])
const ALIGNMENTS = new Set(['left', 'center', 'right', 'justify'])
const HTML_NS = 'http://www.w3.org/1999/xhtml'
export const DESCRIPTION_IMAGE_ALT = '线路描述图片'

interface Incoming {
  src: string | null
  href: string | null
  align: string
}

function alignmentOf(el: Element): string {
  const style = el.getAttribute('style') ?? ''
  const fromStyle = /(?:^|;)\s*text-align\s*:\s*([a-z-]+)/i.exec(style)?.[1]
  return (fromStyle ?? el.getAttribute('align') ?? '').trim().toLowerCase()
}

let purifier: Purifier | null = null

function instance(): Purifier | null {
  if (purifier) return purifier
  if (typeof window === 'undefined') return null
  const made = DOMPurify(window)
  if (!made.isSupported) return null
  const incoming = new WeakMap<Element, Incoming>()
  made.addHook('uponSanitizeElement', (node) => {
    // foreign markup goes with everything inside it
    if (node instanceof Element && node.namespaceURI !== HTML_NS) node.replaceChildren()
  })
  made.addHook('beforeSanitizeAttributes', (node) => {
    if (!(node instanceof Element)) return
    incoming.set(node, { src: node.getAttribute('src'), href: node.getAttribute('href'), align: alignmentOf(node) })
  })
  made.addHook('afterSanitizeAttributes', (node) => {
    if (!(node instanceof Element)) return
    const seen = incoming.get(node)
    for (const name of node.getAttributeNames()) node.removeAttribute(name)
    const tag = node.localName
    if (tag === 'img') {
      if (!seen?.src || !isImageAddress(seen.src)) {
        node.remove()
        return
      }
      node.setAttribute('src', seen.src.trim())
      node.setAttribute('alt', DESCRIPTION_IMAGE_ALT)
    } else if (tag === 'a') {
      if (seen?.href && isLinkAddress(seen.href)) {
        node.setAttribute('href', seen.href.trim())
        node.setAttribute('target', '_blank')
        node.setAttribute('rel', 'noopener noreferrer')
      }
    } else if (ALIGNED.has(tag) && seen && ALIGNMENTS.has(seen.align)) {
      node.setAttribute('style', `text-align: ${seen.align};`)
    }
  })
  purifier = made
  return made
}

/** The cleaned HTML of any text; empty where no document model is available. */
export function sanitizeDescription(html: unknown): string {
  const cleaner = instance()
  if (!cleaner || typeof html !== 'string' || !html) return ''
  const cleaned = cleaner.sanitize(html, {
    ALLOWED_TAGS: KEPT,
    ALLOWED_ATTR: [],
    ALLOW_DATA_ATTR: false,
    ALLOW_ARIA_ATTR: false,
    FORBID_CONTENTS: DROPPED_WITH_CONTENT,
    KEEP_CONTENT: true,
  })
  return String(cleaned).trim()
}
