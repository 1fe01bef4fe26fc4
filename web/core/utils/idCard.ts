import { shanghaiCalendarDate } from './dates'

export interface MainlandIdCardInfo {
  birthday: string
  gender: 'male' | 'female'
  age: number
}

const WEIGHTS = [7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2]
const CHECK_CHARS = '10X98765432'

function isRealDate(year: number, month: number, day: number): boolean {
  if (month < 1 || month > 12 || day < 1) return false
  const date = new Date(Date.UTC(year, month - 1, day))
  return date.getUTCFullYear() === year && date.getUTCMonth() === month - 1 && date.getUTCDate() === day
}

/** Birthday, gender and age of a mainland resident identity-card number, or null when it is not valid. */
export function parseMainlandIdCard(value: unknown, now: Date | number = Date.now()): MainlandIdCardInfo | null {
  const number = String(value ?? '').trim().toUpperCase().replace(/\s+/g, '')
  const long = /^\d{17}[\dX]$/.test(number)
  const short = /^\d{15}$/.test(number)
  if (!long && !short) return null

  if (long) {
    const sum = WEIGHTS.reduce((acc, weight, i) => acc + weight * Number(number[i]), 0)
    if (CHECK_CHARS[sum % 11] !== number[17]) return null
  }
  const year = long ? Number(number.slice(6, 10)) : Number(`19${number.slice(6, 8)}`)
  const month = long ? Number(number.slice(10, 12)) : Number(number.slice(8, 10))
  const day = long ? Number(number.slice(12, 14)) : Number(number.slice(10, 12))
  if (!isRealDate(year, month, day)) return null

  const today = shanghaiCalendarDate(now)
  const birthKey = year * 10000 + month * 100 + day
  const todayKey = today.year * 10000 + today.month * 100 + today.day
  if (birthKey > todayKey) return null

  const hadBirthday = month < today.month || (month === today.month && day <= today.day)
  const age = today.year - year - (hadBirthday ? 0 : 1)
  if (age < 0 || age > 130) return null

  const genderDigit = Number(long ? number[16] : number[14])
  return {
    birthday: `${String(year).padStart(4, '0')}-${String(month).padStart(2, '0')}-${String(day).padStart(2, '0')}`,
    gender: genderDigit % 2 === 0 ? 'female' : 'male',
    age,
  }
}
