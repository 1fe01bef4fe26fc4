// Fills gender, birthday and age from an identity-card number typed into a
// form, and clears only what it filled itself.
import { parseMainlandIdCard } from '../core/utils/idCard'

const FILLED_KEYS = ['gender', 'birthday', 'age_display'] as const
type FilledKey = (typeof FILLED_KEYS)[number]

export interface IdCardFiller {
  /** The card number changed: acts once it has 18 characters. */
  onIdCardInput(): void
  /** The card field lost focus: always acts. */
  onIdCardBlur(): void
  /** A field was changed by hand: it is no longer the card's. */
  onManualChange(key: string): void
  filledFromCard(): readonly string[]
}

export function createIdCardFiller(values: Record<string, unknown>, now: () => number = Date.now): IdCardFiller {
  const filled = new Set<FilledKey>()
  const number = () => String(values.id_card ?? '').replace(/\s+/g, '').toUpperCase()

  function apply(): void {
    const info = parseMainlandIdCard(number(), now())
    if (info) {
      values.gender = info.gender
      values.birthday = info.birthday
      values.age_display = String(info.age)
      for (const key of FILLED_KEYS) filled.add(key)
      return
    }
    for (const key of FILLED_KEYS) {
      if (!filled.has(key)) continue
      values[key] = key === 'age_display' ? '-' : ''
      filled.delete(key)
    }
  }

  return {
    onIdCardInput() {
      if (number().length === 18) apply()
    },
    onIdCardBlur: apply,
    onManualChange(key) {
      if (key === 'gender' || key === 'birthday') filled.delete(key)
    },
    filledFromCard: () => [...filled],
  }
}
