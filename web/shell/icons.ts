// Line icons (Solar set, bundled per icon so nothing is fetched at run time).
import type { IconifyIcon } from '@iconify/vue'
import addCircle from '@iconify-icons/solar/add-circle-linear'
import altArrowDown from '@iconify-icons/solar/alt-arrow-down-linear'
import bell from '@iconify-icons/solar/bell-linear'
import box from '@iconify-icons/solar/box-linear'
import buildings from '@iconify-icons/solar/buildings-2-linear'
import calendar from '@iconify-icons/solar/calendar-linear'
import caseIcon from '@iconify-icons/solar/case-linear'
import chart from '@iconify-icons/solar/chart-2-linear'
import chat from '@iconify-icons/solar/chat-round-dots-linear'
import cupStar from '@iconify-icons/solar/cup-star-linear'
import documentAdd from '@iconify-icons/solar/document-add-linear'
import documentText from '@iconify-icons/solar/document-text-linear'
import download from '@iconify-icons/solar/download-minimalistic-linear'
import upload from '@iconify-icons/solar/upload-minimalistic-linear'
import filter from '@iconify-icons/solar/filter-linear'
import gallery from '@iconify-icons/solar/gallery-linear'
import logout from '@iconify-icons/solar/logout-2-linear'
import magnifer from '@iconify-icons/solar/magnifer-linear'
import mapPoint from '@iconify-icons/solar/map-point-wave-linear'
import settings from '@iconify-icons/solar/settings-linear'
import usersGroup from '@iconify-icons/solar/users-group-rounded-linear'
import wallet from '@iconify-icons/solar/wallet-money-linear'
import widget from '@iconify-icons/solar/widget-5-linear'
import { loginIcons } from './loginIcons'
import type { MenuIcon } from './menu'

export const menuIcons: Readonly<Record<MenuIcon, IconifyIcon>> = {
  workbench: widget,
  messages: chat,
  customers: usersGroup,
  marketing: cupStar,
  tour: mapPoint,
  goods: box,
  orders: documentText,
  finance: wallet,
  office: calendar,
  enterprise: buildings,
  entry: caseIcon,
}

export const icons = {
  ...loginIcons,
  addCircle,
  altArrowDown,
  bell,
  calendar,
  chart,
  documentAdd,
  download,
  upload,
  filter,
  gallery,
  logout,
  magnifer,
  settings,
} as const
